/*
 * Restores and blends rows one pixel at a time in scalar code. Both blends go through Mix and
 * differ only in which buffer they pass as the weighted first value.
 */
#include "apply/kernels/blend_row.h"
#include "apply/kernels/restore_row.h"

void RestoreRowPlain(PixelYc* frame, const PixelYc* saved, int32_t count) {
    for (int32_t i = 0; i < count; ++i) frame[i] = saved[i];
}

namespace {
// Each product is truncated before the sum: weight 1024 with first 100 and second 200 gives 150 +
// 25 = 175, but weight 2048 with 3 and 3 gives 1 + 1 = 2.
int16_t Mix(int32_t weightOfFirst, int16_t first, int16_t second) {
    return int16_t((4096 - weightOfFirst) * int32_t(second) / 4096 + weightOfFirst * int32_t(first) / 4096);
}
}  // namespace

void BlendWhiteKeptRowPlain(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count,
                            BlendRowGuess&) {
    for (int32_t i = 0; i < count; ++i) {
        int32_t m = mask[i].y;
        frame[i].y = Mix(m, frame[i].y, saved[i].y);
        frame[i].cb = Mix(m, frame[i].cb, saved[i].cb);
        frame[i].cr = Mix(m, frame[i].cr, saved[i].cr);
    }
}

void BlendWhiteRestoredRowPlain(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count,
                                BlendRowGuess&) {
    for (int32_t i = 0; i < count; ++i) {
        int32_t m = mask[i].y;
        frame[i].y = Mix(m, saved[i].y, frame[i].y);
        frame[i].cb = Mix(m, saved[i].cb, frame[i].cb);
        frame[i].cr = Mix(m, saved[i].cr, frame[i].cr);
    }
}
