// Blend of one row by the mask's Y, per component, each product divided by
// 4096 on its own with truncation toward zero, the low 16 bits stored:
//   white kept:     (4096 − m)·s / 4096 + m·f / 4096
//   white restored: (4096 − m)·f / 4096 + m·s / 4096
#pragma once

#include <cstdint>

#include "host/filter_table.h"

using BlendRowFn = void (*)(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count);

void BlendWhiteKeptRowPlain(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count);
void BlendWhiteRestoredRowPlain(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count);

struct BlendKernels {
    BlendRowFn whiteKept;
    BlendRowFn whiteRestored;
};
BlendKernels SelectBlendKernels();
