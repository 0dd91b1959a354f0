// The mask preview on 8 pixels a register.
#include <emmintrin.h>

#include "simd/fixed_point_sse2.h"
#include "start/kernels/mask_preview_block.h"

void MaskPreviewRowSse2(PixelYc* frame, const PixelYc* mask, int32_t count, bool keepWhite) {
    PreviewRow(frame, mask, count, keepWhite);
}
