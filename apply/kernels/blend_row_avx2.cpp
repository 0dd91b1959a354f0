// The two blends on 16 pixels at a time; built with -mavx2 and run only where
// the CPU and the OS support it. No inline function of the C++ library is used
// here: a copy compiled for AVX2 could be picked by the linker for other files.
#include <immintrin.h>

#include "apply/kernels/blend_row.h"
#include "simd/fixed_point_avx2.h"
#include "simd/row_blocks.h"

namespace {
constexpr int32_t kBlockPixels = 16;

template <bool kFrameFollowsWhite>
struct BlendBlock {
    [[gnu::always_inline]] void operator()(int16_t* frame, const int16_t* saved, const int16_t* mask) const {
        __m256i weights[3];
        SpreadMaskY(mask, weights);
        if (AllLanesEqual(weights, kFrameFollowsWhite ? 4096 : 0)) return;
        if (AllLanesEqual(weights, kFrameFollowsWhite ? 0 : 4096)) {
            for (int k = 0; k < 3; ++k) StoreLanes(frame + 16 * k, LoadLanes(saved + 16 * k));
            return;
        }
        if (AllLanesInRange(weights)) {
            for (int k = 0; k < 3; ++k) {
                const __m256i f = LoadLanes(frame + 16 * k), s = LoadLanes(saved + 16 * k);
                const __m256i byWhite = kFrameFollowsWhite ? f : s, byBlack = kFrameFollowsWhite ? s : f;
                const InRangeWeights w = SplitInRangeWeight(weights[k]);
                StoreLanes(frame + 16 * k, _mm256_add_epi16(ScaleLanesInRange(byWhite, w.whiteTimes16, w.whiteIsWhole),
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
};
}  // namespace

void BlendWhiteKeptRowAvx2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count) {
    RunRowInBlocks<kBlockPixels>(frame, saved, mask, count, BlendBlock<true>{});
}

void BlendWhiteRestoredRowAvx2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count) {
    RunRowInBlocks<kBlockPixels>(frame, saved, mask, count, BlendBlock<false>{});
}
