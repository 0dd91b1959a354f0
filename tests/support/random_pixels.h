// Random rows of PixelYc for the kernel comparisons: components over the whole
// signed 16-bit range, mask weights drawn as the kernels' edge cases need.
#pragma once

#include <cstdint>
#include <random>

#include "host/filter_table.h"

enum class MaskWeights {
    Any,          // the whole signed 16-bit range
    Usual,        // 0 to 4096
    BlackWhite,   // runs of 0 and 4096, now and then a grey run
    Edges,        // the values where the arithmetic changes: wrap of 4096 − m, 0, 4096, the extremes
    LongRuns,     // runs of 0 and 4096 up to 400 pixels long, between short runs of any weight
};

class RandomPixels {
public:
    explicit RandomPixels(uint32_t seed) : engine_(seed) {}

    int16_t Component();
    PixelYc Pixel() { return PixelYc{Component(), Component(), Component()}; }
    void Fill(PixelYc* pixels, int64_t count);
    // Y as weights of the given kind; Cb and Cr random, since the kernels must ignore them.
    void FillMask(PixelYc* pixels, int64_t count, MaskWeights weights);
    int32_t Between(int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(engine_); }

private:
    int16_t Weight(MaskWeights weights);
    std::mt19937 engine_;
};
