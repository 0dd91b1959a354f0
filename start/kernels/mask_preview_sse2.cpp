// The mask preview on 8 pixels at a time. A block whose factor is 4096
// throughout keeps the frame exactly; one whose factor is 0 turns black.
#include <emmintrin.h>

#include "simd/fixed_point_sse2.h"
#include "simd/prefetch.h"
#include "simd/row_blocks.h"
#include "start/kernels/mask_preview.h"

namespace {
constexpr int32_t kBlockPixels = 8;

// The mask is fetched ahead everywhere, the frame only where the factors mix.
inline void PrefetchBlock(const int16_t* at) { PrefetchPixelsAhead<kBlockPixels>(at); }

template <bool kKeepWhite>
struct PreviewBlock {
    [[gnu::always_inline]] void operator()(int16_t* frame, const int16_t*, const int16_t* mask) const {
        PrefetchBlock(mask);
        __m128i weights[3];
        SpreadMaskY(mask, weights);
        if (AllLanesEqual(weights, kKeepWhite ? 4096 : 0)) return;
        if (AllLanesEqual(weights, kKeepWhite ? 0 : 4096)) {
            for (int k = 0; k < 3; ++k) StoreLanes(frame + 8 * k, _mm_setzero_si128());
            return;
        }
        PrefetchBlock(frame);
        if (AllLanesInRange(weights)) {
            for (int k = 0; k < 3; ++k) {
                const __m128i v = LoadLanes(frame + 8 * k), m = weights[k];
                // A factor of 4096 gives 0 from the product; its lanes keep the value.
                const __m128i factor = kKeepWhite ? m : _mm_sub_epi16(_mm_set1_epi16(4096), m);
                const __m128i whole = _mm_and_si128(v, _mm_cmpeq_epi16(factor, _mm_set1_epi16(4096)));
                StoreLanes(frame + 8 * k, _mm_add_epi16(ScaleLanesInRange(v, _mm_slli_epi16(factor, 4)), whole));
            }
            return;
        }
        for (int k = 0; k < 3; ++k) {
            const __m128i v = LoadLanes(frame + 8 * k);
            StoreLanes(frame + 8 * k, kKeepWhite ? ScaleLanes(v, weights[k]) : ScaleLanesByComplement(v, weights[k]));
        }
    }
};
}  // namespace

void MaskPreviewRowSse2(PixelYc* frame, const PixelYc* mask, int32_t count, bool keepWhite) {
    if (keepWhite)
        RunRowInBlocks<kBlockPixels, 16>(frame, nullptr, mask, count, PreviewBlock<true>{});
    else
        RunRowInBlocks<kBlockPixels, 16>(frame, nullptr, mask, count, PreviewBlock<false>{});
}
