/*
 * Probes the CPU once and caps requested levels at the result.
 */
#include "simd/kernel_level.h"

#include "simd/cpu_features.h"

KernelLevel SupportedKernelLevel() {
    static const KernelLevel level = CpuRunsAvx2() ? KernelLevel::Avx2 : KernelLevel::Sse2;
    return level;
}

KernelLevel UsableKernelLevel(KernelLevel level) {
    const KernelLevel supported = SupportedKernelLevel();
    // Needs the enumerators in ascending order: Avx2 (2) against Sse2 (1) gives Sse2.
    return int(level) < int(supported) ? level : supported;
}
