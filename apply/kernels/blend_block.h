// The two blends' row policy, written once over the lanes of the instruction
// set whose header (simd/fixed_point_sse2.h or simd/fixed_point_avx2.h) the
// including file put before this one; each such file instantiates it.
//
// Rows go in spans of 32 pixels, three cache lines of each buffer. A span is
// blended unless the mask has been uniform for longer than kLongRunPixels: then
// it is left (the frame's value throughout) or copied from the saved pixels.
// The test of each span feeds two run counters without a branch, and the one
// branch taken is the long run's, so a mask that changes every few spans costs
// no mispredicted tests; and holes of a few lines in the frame's and saved
// pixels' streams, which cost the prefetchers more than they save, never occur.
// A blend over a uniform span gives the same pixels as leaving or copying it,
// so the counters are a guess that never risks exactness.
#pragma once

#include <cstdint>

#include "simd/prefetch.h"
#include "simd/row_blocks.h"

namespace {
constexpr int32_t kSpanPixels = 32;
constexpr int32_t kSpanBlocks = kSpanPixels / kLanes;
// Uniform runs are left or copied from their third span on: shorter holes did not pay.
constexpr int32_t kLongRunPixels = 2 * kSpanPixels;

// kFrameFollowsWhite: the frame's value is weighted by m, the saved one by 4096 − m.
template <bool kFrameFollowsWhite>
[[gnu::always_inline]] inline void BlendBlock(int16_t* frame, const int16_t* saved, const int16_t* mask) {
    Lanes weights[3];
    SpreadMaskY(mask, weights);
    if (SpanOf(weights).inRange) {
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

template <bool kFrameFollowsWhite>
struct BlendSpan {
    static constexpr int32_t kPixels = kSpanPixels;
    static constexpr int32_t kAlignBytes = kCacheLineBytes;
    static constexpr int32_t kRegisters = 3 * kSpanBlocks;
    static constexpr int16_t kFrameKept = kFrameFollowsWhite ? 4096 : 0;
    static constexpr int16_t kSavedBack = kFrameFollowsWhite ? 0 : 4096;

    // Pixels of the uniform run that ends with the last span. A row starts as
    // if after a long run: its first hole begins where its stream does.
    int32_t keptRun = kLongRunPixels, savedRun = kLongRunPixels;

    [[gnu::always_inline]] void operator()(int16_t* frame, const int16_t* saved, const int16_t* mask) {
        PrefetchPixelsAhead<kPixels>(mask);
        Lanes keptDifference = MaskYDifference(mask, kFrameKept), savedDifference = MaskYDifference(mask, kSavedBack);
        for (int b = 1; b < kSpanBlocks; ++b) {
            keptDifference = OrLanes(keptDifference, MaskYDifference(mask + 3 * kLanes * b, kFrameKept));
            savedDifference = OrLanes(savedDifference, MaskYDifference(mask + 3 * kLanes * b, kSavedBack));
        }
        keptRun = (keptRun + kPixels) & -int32_t(AllLanesZero(keptDifference));
        savedRun = (savedRun + kPixels) & -int32_t(AllLanesZero(savedDifference));
        if (keptRun > kLongRunPixels) return;
        if (savedRun > kLongRunPixels) return CopySaved(frame, saved);
        PrefetchPixelsAhead<kPixels>(saved);
        PrefetchPixelsAhead<kPixels>(frame);
        for (int b = 0; b < kSpanBlocks; ++b)
            BlendBlock<kFrameFollowsWhite>(frame + 3 * kLanes * b, saved + 3 * kLanes * b, mask + 3 * kLanes * b);
    }

    // Whole lines past the cache where the span starts on one: the frame's old
    // values are not needed. Off a line (a row's partial spans), plain stores.
    [[gnu::always_inline]] static void CopySaved(int16_t* frame, const int16_t* saved) {
        if (reinterpret_cast<uintptr_t>(frame) % kCacheLineBytes == 0) {
            for (int k = 0; k < kRegisters; ++k) StreamLanes(frame + kLanes * k, LoadLanes(saved + kLanes * k));
            return;
        }
        for (int k = 0; k < kRegisters; ++k) StoreLanes(frame + kLanes * k, LoadLanes(saved + kLanes * k));
    }

    // The streamed stores are seen before anything after the row.
    static void EndRow() { _mm_sfence(); }
};
}  // namespace
