/*
 * Turns a position and size into the block's four edge words, clamping right and bottom:
 * 2147483000 + 1024 is stored as 2147483647.
 */
#include "start/range_words.h"

#include <algorithm>

namespace {
int32_t SaturatedSum(int32_t a, int32_t b) {
    const int64_t sum = int64_t(a) + b;
    return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}
}  // namespace

void PublishRectangle(RangeStateBlock& range, int32_t x, int32_t y, int32_t width, int32_t height) {
    range.left = x;
    range.top = y;
    range.right = SaturatedSum(x, width);
    range.bottom = SaturatedSum(y, height);
}
