#include "tests/support/random_pixels.h"

#include <iterator>

namespace {
constexpr int16_t kExtremeComponents[] = {-32768, -32767, -4097, -4096, -100, -1, 0, 1, 4095, 4096, 32767};
constexpr int16_t kEdgeWeights[] = {-32768, -32767, -28673, -28672, -28671, -28670, -4096, -1,
                                    0,      1,      2048,   4095,   4096,   4097,   8192,  32767};
}  // namespace

int16_t RandomPixels::Component() {
    if (Between(0, 9) == 0) return kExtremeComponents[Between(0, int32_t(std::size(kExtremeComponents)) - 1)];
    return int16_t(Between(-32768, 32767));
}

void RandomPixels::Fill(PixelYc* pixels, int64_t count) {
    for (int64_t i = 0; i < count; ++i) pixels[i] = Pixel();
}

int16_t RandomPixels::Weight(MaskWeights weights) {
    switch (weights) {
        case MaskWeights::Any: return int16_t(Between(-32768, 32767));
        case MaskWeights::Usual: return int16_t(Between(0, 4096));
        case MaskWeights::Edges: return kEdgeWeights[Between(0, int32_t(std::size(kEdgeWeights)) - 1)];
        case MaskWeights::BlackWhite:
        case MaskWeights::LongRuns: break;
    }
    return int16_t(Between(0, 4096));
}

void RandomPixels::FillMask(PixelYc* pixels, int64_t count, MaskWeights weights) {
    for (int64_t i = 0; i < count;) {
        // Runs of one weight, long enough to cover whole SIMD blocks and pairs of them, ending anywhere.
        int64_t run = weights == MaskWeights::BlackWhite ? Between(1, 80) : 1;
        int16_t weight = Weight(weights);
        if (weights == MaskWeights::BlackWhite) {
            const int32_t kind = Between(0, 9);
            weight = kind < 4 ? 0 : kind < 8 ? 4096 : weight;
        }
        if (weights == MaskWeights::LongRuns) {
            // Long enough for the kernels to leave or copy, ending at any pixel; the grey runs
            // between are short, of any weight, or a lone value next to 0 or 4096.
            const int32_t kind = Between(0, 5);
            const int16_t nearUniform[] = {1, -1, 4095, 4097};
            run = kind < 4 ? Between(1, 400) : Between(1, 3);
            weight = kind < 2   ? 0
                     : kind < 4 ? 4096
                     : kind == 4 ? int16_t(Between(-32768, 32767))
                                 : nearUniform[Between(0, 3)];
        }
        for (; run > 0 && i < count; --run, ++i) pixels[i] = PixelYc{weight, Component(), Component()};
    }
}
