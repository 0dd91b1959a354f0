// The mask preview on 16 pixels a register; built with -mavx2 and run only
// where the CPU and the OS support it. No inline function of the C++ library is
// used here: a copy compiled for AVX2 could be picked by the linker for other files.
#include <immintrin.h>

#include "simd/fixed_point_avx2.h"
#include "start/kernels/mask_preview_block.h"

void MaskPreviewRowAvx2(PixelYc* frame, const PixelYc* mask, int32_t count, bool keepWhite) {
    PreviewRow(frame, mask, count, keepWhite);
}
