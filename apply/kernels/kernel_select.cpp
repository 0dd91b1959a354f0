/*
 * Turns a kernel level into the function pointers the rows are worked with. Each choice goes
 * through UsableKernelLevel first, so a level too high for this CPU still yields kernels it can
 * run.
 */
#include "apply/kernels/apply_kernels.h"

RestoreKernels SelectRestoreKernels(KernelLevel level) {
    if (UsableKernelLevel(level) == KernelLevel::Plain) return RestoreKernels{RestoreRowPlain, RestoreRowPlain};
    // The streaming copy needs only SSE2, so the AVX2 level shares this pair.
    return RestoreKernels{RestoreRowCopy, RestoreRowStreamSse2};
}

BlendKernels SelectBlendKernels(KernelLevel level) {
    switch (UsableKernelLevel(level)) {
        case KernelLevel::Avx2: return BlendKernels{BlendWhiteKeptRowAvx2, BlendWhiteRestoredRowAvx2};
        case KernelLevel::Sse2: return BlendKernels{BlendWhiteKeptRowSse2, BlendWhiteRestoredRowSse2};
        case KernelLevel::Plain: break;
    }
    return BlendKernels{BlendWhiteKeptRowPlain, BlendWhiteRestoredRowPlain};
}

ApplyKernels SelectApplyKernels(KernelLevel level) {
    return ApplyKernels{SelectRestoreKernels(level), SelectBlendKernels(level)};
}
