// The mask preview on 8 pixels at a time. A block whose factor is 4096
// throughout keeps the frame exactly; one whose factor is 0 turns black.
#include <emmintrin.h>

#include "simd/fixed_point_sse2.h"
#include "simd/row_blocks.h"
#include "start/kernels/mask_preview.h"

namespace {
constexpr int32_t kBlockPixels = 8;

template <bool kKeepWhite>
struct PreviewBlock {
    [[gnu::always_inline]] void operator()(int16_t* frame, const int16_t*, const int16_t* mask) const {
        __m128i weights[3];
        SpreadMaskY(mask, weights);
        if (AllLanesEqual(weights, kKeepWhite ? 4096 : 0)) return;
        if (AllLanesEqual(weights, kKeepWhite ? 0 : 4096)) {
            for (int k = 0; k < 3; ++k) StoreLanes(frame + 8 * k, _mm_setzero_si128());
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
