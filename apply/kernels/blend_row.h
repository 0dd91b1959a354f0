// Blend of one row by the mask's Y, per component, each product divided by
// 4096 on its own with truncation toward zero, the low 16 bits stored:
//   white kept:     (4096 − m)·s / 4096 + m·f / 4096
//   white restored: (4096 − m)·f / 4096 + m·s / 4096
#pragma once

#include <cstdint>

#include "host/filter_table.h"
#include "simd/kernel_level.h"

using BlendRowFn = void (*)(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count);

void BlendWhiteKeptRowPlain(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count);
void BlendWhiteRestoredRowPlain(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count);

// The same results, bit for bit, on 8 (SSE2) or 16 (AVX2) pixels at a time.
void BlendWhiteKeptRowSse2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count);
void BlendWhiteRestoredRowSse2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count);
void BlendWhiteKeptRowAvx2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count);
void BlendWhiteRestoredRowAvx2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count);

struct BlendKernels {
    BlendRowFn whiteKept;
    BlendRowFn whiteRestored;
};
// The kernels of the given level, or of the highest below it that this CPU runs.
BlendKernels SelectBlendKernels(KernelLevel level);
