// The peer's row, over whichever lane header was included before this one:
// every block spreads its mask Ys and weighs both pixels with the full-range
// products; the last few pixels take the scalar formula.
#pragma once

#include <cstdint>

#include "host/filter_table.h"

namespace {
// kFrameFollowsWhite: the frame's value is weighted by m, the saved one by 4096 − m.
template <bool kFrameFollowsWhite>
void PeerRow(PixelYc* framePixels, const PixelYc* savedPixels, const PixelYc* maskPixels, int32_t count) {
    int16_t* frame = reinterpret_cast<int16_t*>(framePixels);
    const int16_t* saved = reinterpret_cast<const int16_t*>(savedPixels);
    const int16_t* mask = reinterpret_cast<const int16_t*>(maskPixels);
    int32_t i = 0;
    for (; i + kLanes <= count; i += kLanes, frame += 3 * kLanes, saved += 3 * kLanes, mask += 3 * kLanes) {
        Lanes weights[3];
        SpreadMaskY(mask, weights);
        for (int k = 0; k < 3; ++k) {
            const Lanes f = LoadLanes(frame + kLanes * k), s = LoadLanes(saved + kLanes * k);
            const Lanes byWhite = kFrameFollowsWhite ? f : s, byBlack = kFrameFollowsWhite ? s : f;
            StoreLanes(frame + kLanes * k,
                       AddLanes(ScaleLanes(byWhite, weights[k]), ScaleLanesByComplement(byBlack, weights[k])));
        }
    }
    for (; i < count; ++i, frame += 3, saved += 3, mask += 3)
        for (int c = 0; c < 3; ++c) {
            const int32_t m = mask[0], white = kFrameFollowsWhite ? frame[c] : saved[c];
            const int32_t black = kFrameFollowsWhite ? saved[c] : frame[c];
            frame[c] = int16_t((4096 - m) * black / 4096 + m * white / 4096);
        }
}
}  // namespace
