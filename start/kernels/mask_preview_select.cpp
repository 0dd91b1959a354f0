/*
 * Maps the level that UsableKernelLevel returns to its row function, with the plain one as
 * fallback.
 */
#include "start/kernels/mask_preview.h"

MaskPreviewRowFn SelectMaskPreviewRow(KernelLevel level) {
    switch (UsableKernelLevel(level)) {
        case KernelLevel::Avx2: return MaskPreviewRowAvx2;
        case KernelLevel::Sse2: return MaskPreviewRowSse2;
        case KernelLevel::Plain: break;
    }
    return MaskPreviewRowPlain;
}
