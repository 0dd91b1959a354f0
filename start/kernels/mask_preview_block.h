// The mask preview's block, written once over the lanes of the instruction set
// whose header (simd/fixed_point_sse2.h or simd/fixed_point_avx2.h) the
// including file put before this one. A block whose factor is 4096 throughout
// keeps the frame exactly; one whose factor is 0 turns black.
#pragma once

#include <cstdint>

#include "simd/prefetch.h"
#include "simd/row_blocks.h"
#include "start/kernels/mask_preview.h"

namespace {
// The mask is fetched ahead everywhere, the frame only where the factors mix.
inline void PrefetchBlock(const int16_t* at) { PrefetchPixelsAhead<kLanes>(at); }

// kKeepWhite: the frame is scaled by m, else by 4096 − m.
template <bool kKeepWhite>
struct PreviewBlock {
    static constexpr int32_t kPixels = kLanes;
    static constexpr int32_t kAlignBytes = kLaneBytes;

    [[gnu::always_inline]] void operator()(int16_t* frame, const int16_t* mask) const {
        PrefetchBlock(mask);
        Lanes weights[3];
        SpreadMaskY(mask, weights);
        const WeightSpan span = SpanOf(weights);
        if (span.allBlack || span.allWhite) {
            if (span.allWhite == kKeepWhite) return;
            for (int k = 0; k < 3; ++k) StoreLanes(frame + kLanes * k, ZeroLanes());
            return;
        }
        PrefetchBlock(frame);
        if (span.inRange) {
            for (int k = 0; k < 3; ++k) {
                const InRangeWeights w = SplitInRangeWeight(weights[k]);
                const Lanes v = LoadLanes(frame + kLanes * k);
                StoreLanes(frame + kLanes * k, kKeepWhite ? ScaleLanesInRange(v, w.whiteTimes16, w.whiteIsWhole)
                                                          : ScaleLanesInRange(v, w.blackTimes16, w.blackIsWhole));
            }
            return;
        }
        for (int k = 0; k < 3; ++k) {
            const Lanes v = LoadLanes(frame + kLanes * k);
            StoreLanes(frame + kLanes * k,
                       kKeepWhite ? ScaleLanes(v, weights[k]) : ScaleLanesByComplement(v, weights[k]));
        }
    }
};

[[gnu::always_inline]] inline void PreviewRow(PixelYc* frame, const PixelYc* mask, int32_t count, bool keepWhite) {
    if (keepWhite)
        RunRowInBlocks(frame, count, PreviewBlock<true>{}, mask);
    else
        RunRowInBlocks(frame, count, PreviewBlock<false>{}, mask);
}
}  // namespace
