// The two blends on 16 pixels at a time; built with -mavx2 and run only where
// the CPU and the OS support it. No inline function of the C++ library is used
// here: a copy compiled for AVX2 could be picked by the linker for other files.
// The block is blend_row_sse2.cpp's, on 16 pixels; the row streams whole cache
// lines where it can.
#include <immintrin.h>

#include <cstdint>

#include "apply/kernels/blend_row.h"
#include "simd/fixed_point_avx2.h"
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

// Block policy: pairs of blocks, whole cache lines of the frame where a pair
// starts on a line (two blocks are 96 bytes: with the alignment, three lines
// per pair). Where a uniform run takes the saved pixels over a whole pair, they
// are streamed past the cache, as the frame's old values are not needed. A line
// streamed only in part costs more than it saves, so the run's edges, and every
// pair that does not start on a line, take the block's ordinary stores.
template <typename Block>
struct StreamSavedLines {
    static constexpr int32_t kPixels = 2 * Block::kPixels;
    static constexpr int32_t kAlignBytes = kCacheLineBytes;
    static constexpr int32_t kComponents = 3 * kPixels;
    Block block;

    [[gnu::always_inline]] void operator()(int16_t* frame, const int16_t* saved, const int16_t* mask) {
        if (block.InUniformRun() && reinterpret_cast<uintptr_t>(frame) % kCacheLineBytes == 0 &&
            AllMaskYEqual(mask, Block::kSavedBack) && AllMaskYEqual(mask + 3 * Block::kPixels, Block::kSavedBack)) {
            PrefetchPixelsAhead<kPixels>(mask);
            for (int k = 0; k < kComponents / kLanes; ++k)
                StreamLanes(frame + kLanes * k, LoadLanes(saved + kLanes * k));
            return;
        }
        block(frame, saved, mask);
        block(frame + 3 * Block::kPixels, saved + 3 * Block::kPixels, mask + 3 * Block::kPixels);
    }

    // The streamed stores are seen before anything after the row.
    static void EndRow() { _mm_sfence(); }
};
}  // namespace

void BlendWhiteKeptRowAvx2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count) {
    RunRowInBlocks(frame, saved, mask, count, StreamSavedLines<BlendBlock<true>>{});
}

void BlendWhiteRestoredRowAvx2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count) {
    RunRowInBlocks(frame, saved, mask, count, StreamSavedLines<BlendBlock<false>>{});
}
