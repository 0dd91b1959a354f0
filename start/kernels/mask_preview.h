// Mask preview of one row: each component v of the frame becomes f·v / 4096,
// truncated toward zero, with f = m (keepWhite) or 4096 − m, m the mask's Y.
#pragma once

#include <cstdint>

#include "host/filter_table.h"
#include "simd/kernel_level.h"

using MaskPreviewRowFn = void (*)(PixelYc* frame, const PixelYc* mask, int32_t count, bool keepWhite);

void MaskPreviewRowPlain(PixelYc* frame, const PixelYc* mask, int32_t count, bool keepWhite);
// The same results, bit for bit, on 8 (SSE2) or 16 (AVX2) pixels at a time.
void MaskPreviewRowSse2(PixelYc* frame, const PixelYc* mask, int32_t count, bool keepWhite);
void MaskPreviewRowAvx2(PixelYc* frame, const PixelYc* mask, int32_t count, bool keepWhite);

// The kernel of the given level, or of the highest below it that this CPU runs.
MaskPreviewRowFn SelectMaskPreviewRow(KernelLevel level);
