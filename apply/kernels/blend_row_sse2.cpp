// The two blends on 8 pixels at a time. A block whose mask is all black or all
// white gives the saved or the frame's values exactly, so it is copied or left.
#include <emmintrin.h>

#include "apply/kernels/blend_row.h"
#include "simd/fixed_point_sse2.h"
#include "simd/prefetch.h"
#include "simd/row_blocks.h"

namespace {
constexpr int32_t kBlockPixels = 8;

// The mask is fetched ahead everywhere, the saved and frame pixels only where
// the weights mix (uniform runs leave them to the processor's stream detection).
inline void PrefetchBlock(const int16_t* at) { PrefetchPixelsAhead<kBlockPixels>(at); }

// kFrameFollowsWhite: the frame's value is weighted by m, the saved one by 4096 − m.
template <bool kFrameFollowsWhite>
struct BlendBlock {
    [[gnu::always_inline]] void operator()(int16_t* frame, const int16_t* saved, const int16_t* mask) const {
        PrefetchBlock(mask);
        __m128i weights[3];
        SpreadMaskY(mask, weights);
        if (AllLanesEqual(weights, kFrameFollowsWhite ? 4096 : 0)) return;
        if (AllLanesEqual(weights, kFrameFollowsWhite ? 0 : 4096)) {
            for (int k = 0; k < 3; ++k) StoreLanes(frame + 8 * k, LoadLanes(saved + 8 * k));
            return;
        }
        PrefetchBlock(saved);
        PrefetchBlock(frame);
        if (AllLanesInRange(weights)) {
            for (int k = 0; k < 3; ++k) {
                const __m128i f = LoadLanes(frame + 8 * k), s = LoadLanes(saved + 8 * k);
                const __m128i byWhite = kFrameFollowsWhite ? f : s, byBlack = kFrameFollowsWhite ? s : f;
                const __m128i m = weights[k], white = _mm_slli_epi16(m, 4);
                // Weights 4096 and 0 give 0 from both products; their lanes take the whole value.
                const __m128i whole = _mm_add_epi16(
                    _mm_and_si128(byWhite, _mm_cmpeq_epi16(m, _mm_set1_epi16(4096))),
                    _mm_and_si128(byBlack, _mm_cmpeq_epi16(m, _mm_setzero_si128())));
                const __m128i black = _mm_sub_epi16(_mm_setzero_si128(), white);
                const __m128i mixed = _mm_add_epi16(ScaleLanesInRange(byWhite, white), ScaleLanesInRange(byBlack, black));
                StoreLanes(frame + 8 * k, _mm_add_epi16(mixed, whole));
            }
            return;
        }
        for (int k = 0; k < 3; ++k) {
            const __m128i f = LoadLanes(frame + 8 * k), s = LoadLanes(saved + 8 * k);
            const __m128i byWhite = kFrameFollowsWhite ? f : s, byBlack = kFrameFollowsWhite ? s : f;
            StoreLanes(frame + 8 * k,
                       _mm_add_epi16(ScaleLanes(byWhite, weights[k]), ScaleLanesByComplement(byBlack, weights[k])));
        }
    }
};
}  // namespace

void BlendWhiteKeptRowSse2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count) {
    RunRowInBlocks<kBlockPixels, 16>(frame, saved, mask, count, BlendBlock<true>{});
}

void BlendWhiteRestoredRowSse2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count) {
    RunRowInBlocks<kBlockPixels, 16>(frame, saved, mask, count, BlendBlock<false>{});
}
