// The two blends on 16 pixels at a time; built with -mavx2 and run only where
// the CPU and the OS support it. No inline function of the C++ library is used
// here: a copy compiled for AVX2 could be picked by the linker for other files.
#include <immintrin.h>

#include <cstdint>

#include "apply/kernels/blend_row.h"
#include "simd/fixed_point_avx2.h"
#include "simd/prefetch.h"
#include "simd/row_blocks.h"

namespace {
constexpr int32_t kBlockPixels = 16;

// The mask is fetched ahead everywhere, the saved and frame pixels only where
// the weights mix (uniform runs leave them to the processor's stream detection).
inline void PrefetchBlock(const int16_t* at) { PrefetchPixelsAhead<kBlockPixels>(at); }

template <bool kFrameFollowsWhite>
struct BlendBlock {
    static constexpr int16_t kFrameKept = kFrameFollowsWhite ? 4096 : 0;
    static constexpr int16_t kSavedBack = kFrameFollowsWhite ? 0 : 4096;

    // Black and white masks come in runs: after a uniform block the next is
    // tested on the mask as it lies, after a mixed one on the spread weights
    // that the arithmetic needs anyway.
    bool lastWasMixed = false;

    [[gnu::always_inline]] void operator()(int16_t* frame, const int16_t* saved, const int16_t* mask) {
        PrefetchBlock(mask);
        if (!lastWasMixed) {
            if (AllMaskYEqual(mask, kFrameKept)) return;
            if (AllMaskYEqual(mask, kSavedBack)) return CopySaved(frame, saved);
        }
        PrefetchBlock(saved);
        PrefetchBlock(frame);
        __m256i weights[3];
        SpreadMaskY(mask, weights);
        const WeightSpan span = SpanOf(weights);
        if (lastWasMixed && (span.allBlack || span.allWhite)) {
            lastWasMixed = false;
            if (span.allWhite == kFrameFollowsWhite) return;
            return CopySaved(frame, saved);
        }
        lastWasMixed = true;
        if (span.inRange) {
            for (int k = 0; k < 3; ++k) {
                const __m256i f = LoadLanes(frame + 16 * k), s = LoadLanes(saved + 16 * k);
                const __m256i byWhite = kFrameFollowsWhite ? f : s, byBlack = kFrameFollowsWhite ? s : f;
                const InRangeWeights w = SplitInRangeWeight(weights[k]);
                StoreLanes(frame + 16 * k,
                           _mm256_add_epi16(ScaleLanesInRange(byWhite, w.whiteTimes16, w.whiteIsWhole),
                                            ScaleLanesInRange(byBlack, w.blackTimes16, w.blackIsWhole)));
            }
            return;
        }
        for (int k = 0; k < 3; ++k) {
            const __m256i f = LoadLanes(frame + 16 * k), s = LoadLanes(saved + 16 * k);
            const __m256i byWhite = kFrameFollowsWhite ? f : s, byBlack = kFrameFollowsWhite ? s : f;
            StoreLanes(frame + 16 * k,
                       _mm256_add_epi16(ScaleLanes(byWhite, weights[k]), ScaleLanesByComplement(byBlack, weights[k])));
        }
    }

    [[gnu::always_inline]] static void CopySaved(int16_t* frame, const int16_t* saved) {
        for (int k = 0; k < 3; ++k) StoreLanes(frame + 16 * k, LoadLanes(saved + 16 * k));
    }
};

// Two blocks, 32 pixels: three whole cache lines of the frame where it starts
// on a line. Where all 32 take the saved pixels, these are streamed past the
// cache, as the frame's old values are not needed. A line streamed only in part
// costs more than it saves, so the edges of such runs take ordinary stores.
template <bool kFrameFollowsWhite>
struct BlendBlockPair {
    BlendBlock<kFrameFollowsWhite> block;

    [[gnu::always_inline]] void operator()(int16_t* frame, const int16_t* saved, const int16_t* mask) {
        constexpr int16_t kSavedBack = BlendBlock<kFrameFollowsWhite>::kSavedBack;
        if (!block.lastWasMixed && reinterpret_cast<uintptr_t>(frame) % kCacheLineBytes == 0 &&
            AllMaskYEqual(mask, kSavedBack) && AllMaskYEqual(mask + 3 * kBlockPixels, kSavedBack)) {
            PrefetchPixelsAhead<2 * kBlockPixels>(mask);
            for (int k = 0; k < 6; ++k)
                _mm256_stream_si256(reinterpret_cast<__m256i*>(frame + 16 * k), LoadLanes(saved + 16 * k));
            return;
        }
        block(frame, saved, mask);
        block(frame + 3 * kBlockPixels, saved + 3 * kBlockPixels, mask + 3 * kBlockPixels);
    }
};
}  // namespace

void BlendWhiteKeptRowAvx2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count) {
    RunRowInBlocks<2 * kBlockPixels, kCacheLineBytes>(frame, saved, mask, count, BlendBlockPair<true>{});
    _mm_sfence();  // the streamed stores are seen before anything after the row
}

void BlendWhiteRestoredRowAvx2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count) {
    RunRowInBlocks<2 * kBlockPixels, kCacheLineBytes>(frame, saved, mask, count, BlendBlockPair<false>{});
    _mm_sfence();
}
