// The mask preview on 16 pixels at a time; built with -mavx2 and run only where
// the CPU and the OS support it. No inline function of the C++ library is used
// here: a copy compiled for AVX2 could be picked by the linker for other files.
#include <immintrin.h>

#include "simd/fixed_point_avx2.h"
#include "simd/prefetch.h"
#include "simd/row_blocks.h"
#include "start/kernels/mask_preview.h"

namespace {
constexpr int32_t kBlockPixels = 16;

// The mask is fetched ahead everywhere, the frame only where the factors mix.
inline void PrefetchBlock(const int16_t* at) { PrefetchPixelsAhead<kBlockPixels>(at); }

template <bool kKeepWhite>
struct PreviewBlock {
    [[gnu::always_inline]] void operator()(int16_t* frame, const int16_t*, const int16_t* mask) const {
        PrefetchBlock(mask);
        __m256i weights[3];
        SpreadMaskY(mask, weights);
        const WeightSpan span = SpanOf(weights);
        if (span.allBlack || span.allWhite) {
            // A factor of 4096 throughout keeps the frame; one of 0 blacks it.
            if (span.allWhite == kKeepWhite) return;
            for (int k = 0; k < 3; ++k) StoreLanes(frame + 16 * k, _mm256_setzero_si256());
            return;
        }
        PrefetchBlock(frame);
        if (span.inRange) {
            for (int k = 0; k < 3; ++k) {
                const InRangeWeights w = SplitInRangeWeight(weights[k]);
                const __m256i v = LoadLanes(frame + 16 * k);
                StoreLanes(frame + 16 * k, kKeepWhite ? ScaleLanesInRange(v, w.whiteTimes16, w.whiteIsWhole)
                                                      : ScaleLanesInRange(v, w.blackTimes16, w.blackIsWhole));
            }
            return;
        }
        for (int k = 0; k < 3; ++k) {
            const __m256i v = LoadLanes(frame + 16 * k);
            StoreLanes(frame + 16 * k, kKeepWhite ? ScaleLanes(v, weights[k]) : ScaleLanesByComplement(v, weights[k]));
        }
    }
};
}  // namespace

void MaskPreviewRowAvx2(PixelYc* frame, const PixelYc* mask, int32_t count, bool keepWhite) {
    if (keepWhite)
        RunRowInBlocks<kBlockPixels, 32>(frame, nullptr, mask, count, PreviewBlock<true>{});
    else
        RunRowInBlocks<kBlockPixels, 32>(frame, nullptr, mask, count, PreviewBlock<false>{});
}
