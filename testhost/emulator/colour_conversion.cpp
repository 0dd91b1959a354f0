/*
 * Converts between 8-bit RGB and the host's YC with integer matrices, and wraps the per-pixel
 * functions in array loops that Host installs as services. Each channel is summed at full
 * precision and rounded once by DivideRounded, so no error builds up between steps.
 */
#include "testhost/emulator/colour_conversion.h"

#include <algorithm>
#include <cstdint>

namespace {
// Rounds n / d to nearest, halves away from zero; d > 0.
int64_t DivideRounded(int64_t n, int64_t d) { return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d); }

// YC values outside the range RGB can produce give channels below 0 or above 255; these saturate
// rather than wrap.
uint8_t ToByte(int64_t value) { return uint8_t(std::clamp<int64_t>(value, 0, 255)); }
}  // namespace

PixelYc RgbToYc(PixelRgb rgb) {
    // 64-bit operands are needed: 1000000 * 255 * 4096 is about 1.04e12, far beyond int32_t.
    const int64_t r = rgb.r, g = rgb.g, b = rgb.b;
    // Coefficients in millionths; 255 maps to 4096.
    const int64_t y = DivideRounded((299000 * r + 587000 * g + 114000 * b) * 4096, 255 * 1000000LL);
    // The three coefficients sum to zero, so grey input gives exactly 0; pure blue gives 500000 *
    // 255 * 4096 / 255000000 = 2048.
    const int64_t cb = DivideRounded((-168736 * r - 331264 * g + 500000 * b) * 4096, 255 * 1000000LL);
    const int64_t cr = DivideRounded((500000 * r - 418688 * g - 81312 * b) * 4096, 255 * 1000000LL);
    return PixelYc{int16_t(y), int16_t(cb), int16_t(cr)};
}

PixelRgb YcToRgb(PixelYc yc) {
    const int64_t y = yc.y, cb = yc.cb, cr = yc.cr;
    const int64_t r = DivideRounded((1000000 * y + 1402000 * cr) * 255, 4096 * 1000000LL);
    const int64_t g = DivideRounded((1000000 * y - 344136 * cb - 714136 * cr) * 255, 4096 * 1000000LL);
    const int64_t b = DivideRounded((1000000 * y + 1772000 * cb) * 255, 4096 * 1000000LL);
    return PixelRgb{ToByte(b), ToByte(g), ToByte(r)};
}

int32_t HOST_CALL ConvertRgbArrayToYc(PixelYc* destination, const PixelRgb* source, int32_t count) {
    for (int32_t i = 0; i < count; ++i) destination[i] = RgbToYc(source[i]);
    return 1;
}

int32_t HOST_CALL ConvertYcArrayToRgb(PixelRgb* destination, const PixelYc* source, int32_t count) {
    for (int32_t i = 0; i < count; ++i) destination[i] = YcToRgb(source[i]);
    return 1;
}
