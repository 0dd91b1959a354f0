/*
 * Scales a row one pixel at a time, by the mask's Y or by its complement to 4096.
 */
#include "start/kernels/mask_preview.h"

namespace {
// Weight 1024 takes -10 to -2, not -3.
int16_t Scale(int32_t weight, int16_t value) { return int16_t(weight * int32_t(value) / 4096); }
}  // namespace

void MaskPreviewRowPlain(PixelYc* frame, const PixelYc* mask, int32_t count, bool keepWhite) {
    for (int32_t i = 0; i < count; ++i) {
        int32_t m = mask[i].y;
        int32_t weight = keepWhite ? m : 4096 - m;
        frame[i].y = Scale(weight, frame[i].y);
        frame[i].cb = Scale(weight, frame[i].cb);
        frame[i].cr = Scale(weight, frame[i].cr);
    }
}
