// The instruction set the row kernels are chosen for, once per process.
#pragma once

enum class KernelLevel { Plain, Sse2, Avx2 };

// The highest level this CPU and its OS run, the one the plug-ins choose at InitFilter.
// The plug-ins are built for SSE2, so Sse2 is the floor. A test or a benchmark that wants
// another level hands it to the selectors itself.
KernelLevel SupportedKernelLevel();

// The lower of the two: what a selector may use when asked for level.
KernelLevel UsableKernelLevel(KernelLevel level);
