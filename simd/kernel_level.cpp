/*
 * Picks the kernel level and caches it in function-local statics, so changing the environment
 * variable after the first query has no effect.
 */
#include "simd/kernel_level.h"

#include <cstdlib>
#include <cstring>

#include "simd/cpu_features.h"

KernelLevel SupportedKernelLevel() {
    static const KernelLevel level = CpuRunsAvx2() ? KernelLevel::Avx2 : KernelLevel::Sse2;
    return level;
}

KernelLevel LevelForPlainSwitch(const char* value, KernelLevel supported) {
    return value && std::strcmp(value, "1") == 0 ? KernelLevel::Plain : supported;
}

KernelLevel ConfiguredKernelLevel() {
    static const KernelLevel level = LevelForPlainSwitch(std::getenv("VELMORA_PLAIN_KERNELS"), SupportedKernelLevel());
    return level;
}

KernelLevel UsableKernelLevel(KernelLevel level) {
    const KernelLevel supported = SupportedKernelLevel();
    // Relies on the enum's ascending order: Avx2 requested where Sse2 is supported gives Sse2.
    return int(level) < int(supported) ? level : supported;
}
