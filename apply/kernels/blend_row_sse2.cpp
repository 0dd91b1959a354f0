// The two blends on 8 pixels at a time. A block whose mask is all black or all
// white gives the saved or the frame's values exactly, so it is copied or left.
// blend_row_avx2.cpp is the same block on 16 pixels.
#include <emmintrin.h>

#include "apply/kernels/blend_row.h"
#include "simd/fixed_point_sse2.h"
#include "simd/prefetch.h"
#include "simd/row_blocks.h"

namespace {
// The mask is fetched ahead everywhere, the saved and frame pixels only where
// the weights mix (uniform runs leave them to the processor's stream detection).
inline void PrefetchBlock(const int16_t* at) { PrefetchPixelsAhead<kLanes>(at); }

// kFrameFollowsWhite: the frame's value is weighted by m, the saved one by 4096 − m.
template <bool kFrameFollowsWhite>
struct BlendBlock {
    static constexpr int32_t kPixels = kLanes;
    static constexpr int32_t kAlignBytes = kLaneBytes;
    static constexpr int16_t kFrameKept = kFrameFollowsWhite ? 4096 : 0;
    static constexpr int16_t kSavedBack = kFrameFollowsWhite ? 0 : 4096;

    // Black and white masks come in runs: after a uniform block the next is
    // tested on the mask as it lies, after a mixed one on the spread weights
    // that the arithmetic needs anyway.
    bool inMixedRun = false;
    bool InUniformRun() const { return !inMixedRun; }

    [[gnu::always_inline]] void operator()(int16_t* frame, const int16_t* saved, const int16_t* mask) {
        PrefetchBlock(mask);
        if (!inMixedRun) {
            if (AllMaskYEqual(mask, kFrameKept)) return;
            if (AllMaskYEqual(mask, kSavedBack)) return CopySaved(frame, saved);
        }
        PrefetchBlock(saved);
        PrefetchBlock(frame);
        Lanes weights[3];
        SpreadMaskY(mask, weights);
        const WeightSpan span = SpanOf(weights);
        if (inMixedRun && (span.allBlack || span.allWhite)) {
            inMixedRun = false;
            if (span.allWhite == kFrameFollowsWhite) return;
            return CopySaved(frame, saved);
        }
        inMixedRun = true;
        if (span.inRange) {
            for (int k = 0; k < 3; ++k) {
                const Lanes f = LoadLanes(frame + kLanes * k), s = LoadLanes(saved + kLanes * k);
                const Lanes byWhite = kFrameFollowsWhite ? f : s, byBlack = kFrameFollowsWhite ? s : f;
                const InRangeWeights w = SplitInRangeWeight(weights[k]);
                StoreLanes(frame + kLanes * k, AddLanes(ScaleLanesInRange(byWhite, w.whiteTimes16, w.whiteIsWhole),
                                                        ScaleLanesInRange(byBlack, w.blackTimes16, w.blackIsWhole)));
            }
            return;
        }
        for (int k = 0; k < 3; ++k) {
            const Lanes f = LoadLanes(frame + kLanes * k), s = LoadLanes(saved + kLanes * k);
            const Lanes byWhite = kFrameFollowsWhite ? f : s, byBlack = kFrameFollowsWhite ? s : f;
            StoreLanes(frame + kLanes * k,
                       AddLanes(ScaleLanes(byWhite, weights[k]), ScaleLanesByComplement(byBlack, weights[k])));
        }
    }

    [[gnu::always_inline]] static void CopySaved(int16_t* frame, const int16_t* saved) {
        for (int k = 0; k < 3; ++k) StoreLanes(frame + kLanes * k, LoadLanes(saved + kLanes * k));
    }
};
}  // namespace

void BlendWhiteKeptRowSse2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count) {
    RunRowInBlocks(frame, saved, mask, count, BlendBlock<true>{});
}

void BlendWhiteRestoredRowSse2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count) {
    RunRowInBlocks(frame, saved, mask, count, BlendBlock<false>{});
}
