#include "tests/support/mask_model.h"

#include <cstdlib>

#include "testhost/colour_conversion.h"

namespace {
PixelYc FromRgbValue(uint32_t rrggbb) {
    return RgbToYc(PixelRgb{uint8_t(rrggbb), uint8_t(rrggbb >> 8), uint8_t(rrggbb >> 16)});
}

bool HasColourTable(uint16_t bitCount) { return bitCount == 1 || bitCount == 4 || bitCount == 8; }
}  // namespace

std::vector<PixelYc> ModelDecodedPicture(const BmpPicture& picture) {
    std::vector<PixelYc> decoded;
    for (const std::vector<uint32_t>& row : picture.rows) {
        for (int32_t c = 0; c < picture.width; ++c) {
            if (picture.bitCount == 24)
                decoded.push_back(FromRgbValue(row[size_t(c)]));
            else if (HasColourTable(picture.bitCount))
                decoded.push_back(FromRgbValue(picture.palette.at(row[size_t(c)])));
            else
                decoded.push_back(FromRgbValue(picture.palette.at(0)));
        }
    }
    return decoded;
}

std::vector<PixelYc> ModelScaledMask(const std::vector<PixelYc>& decoded, int32_t pictureWidth, int32_t pictureRows,
                                     int32_t width, int32_t height) {
    std::vector<PixelYc> mask;
    if (width <= 0 || height <= 0) return mask;
    const float stepX = float(double(pictureWidth) / double(width));
    const float stepY = float(double(pictureRows) / double(height));
    for (int32_t y = 0; y < height; ++y) {
        // k steps summed in double precision are exactly k times the step: a float times a small count fits.
        const int32_t r = int32_t(double(y) * double(stepY));
        for (int32_t x = 0; x < width; ++x) {
            const int32_t c = int32_t(double(x) * double(stepX));
            if (r >= pictureRows || c >= pictureWidth) std::abort();  // the steps never reach past the picture
            mask.push_back(decoded[size_t(r) * size_t(pictureWidth) + size_t(c)]);
        }
    }
    return mask;
}
