// The instruction set the row kernels are chosen for, once per process.
#pragma once

enum class KernelLevel { Plain, Sse2, Avx2 };

// The highest level this CPU and its OS run. The plug-ins are built for SSE2,
// so Sse2 is the floor.
KernelLevel SupportedKernelLevel();

// The supported level, or Plain when the environment sets
// VELMORA_PLAIN_KERNELS=1; read once.
KernelLevel ConfiguredKernelLevel();

// Plain when the switch's value is "1", else supported.
KernelLevel LevelForPlainSwitch(const char* value, KernelLevel supported);

// The lower of the two: what a selector may use when asked for level.
KernelLevel UsableKernelLevel(KernelLevel level);
