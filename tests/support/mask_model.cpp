/*
 * Works out mask pixels from a BmpPicture without going through a file. ModelDecodedPicture turns
 * each stored value into 0xRRGGBB, directly, through the palette or through the bit masks, and
 * then into YC. ModelScaledMask allocates the result and leaves the sampling to ModelScaleInto,
 * which also takes pixels decoded elsewhere.
 */
#include "tests/support/mask_model.h"

#include <cstdlib>

#include "testhost/emulator/colour_conversion.h"

namespace {
PixelYc FromRgbValue(uint32_t rrggbb) {
    return RgbToYc(PixelRgb{uint8_t(rrggbb), uint8_t(rrggbb >> 8), uint8_t(rrggbb >> 16)});
}

bool HasColourTable(uint16_t bitCount) { return bitCount <= 8; }

// A channel of a 16- or 32-bit pixel, rounded to 8 bits.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
    // An empty mask has no lowest set bit, so the search below would never end properly.
    if (!mask) return 0;
    uint32_t shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    // Dividing by the channel's largest value maps full scale to 255. With mask 0x7C00 the shift
    // is 10 and most is 31, so a value of 16 gives 131.6, rounded to 132.
    const double most = double(uint64_t(mask) >> shift);
    return uint32_t(double((pixel & mask) >> shift) * 255.0 / most + 0.5);
}

uint32_t MaskedColour(const BmpPicture& picture, uint32_t pixel) {
    std::vector<uint32_t> masks = picture.masks;
    if (masks.size() < 3)
        masks = picture.bitCount == 16 ? std::vector<uint32_t>{0x7C00, 0x03E0, 0x001F}
                                       : std::vector<uint32_t>{0xFF0000, 0xFF00, 0xFF};
    return Channel(pixel, masks[0]) << 16 | Channel(pixel, masks[1]) << 8 | Channel(pixel, masks[2]);
}
}  // namespace

std::vector<PixelYc> ModelDecodedPicture(const BmpPicture& picture) {
    std::vector<PixelYc> decoded;
    for (const std::vector<uint32_t>& row : picture.rows) {
        // Each row must hold at least width values, since its own length is not consulted.
        for (int32_t c = 0; c < picture.width; ++c) {
            if (picture.bitCount == 24)
                decoded.push_back(FromRgbValue(row[size_t(c)]));
            else if (HasColourTable(picture.bitCount))
                decoded.push_back(FromRgbValue(picture.palette.at(row[size_t(c)])));
            else
                decoded.push_back(FromRgbValue(MaskedColour(picture, row[size_t(c)])));
        }
    }
    return decoded;
}

void ModelScaleInto(const PixelYc* decoded, int32_t pictureWidth, int32_t pictureRows, PixelYc* mask, int32_t width,
                    int32_t height) {
    if (width <= 0 || height <= 0 || pictureWidth <= 0 || pictureRows <= 0) return;
    // The step is rounded to float before it is multiplied. A picture 3 wide scaled to 4 has step
    // 0.75, and positions 0, 0.75, 1.5 and 2.25 truncate to columns 0, 0, 1 and 2.
    const float stepX = float(double(pictureWidth) / double(width));
    const float stepY = float(double(pictureRows) / double(height));
    for (int32_t y = 0; y < height; ++y) {
        // k steps summed in double precision are exactly k times the step: a float times a small count fits.
        const int32_t r = int32_t(double(y) * double(stepY));
        for (int32_t x = 0; x < width; ++x) {
            const int32_t c = int32_t(double(x) * double(stepX));
            if (r >= pictureRows || c >= pictureWidth) std::abort();  // the steps never reach past the picture
            mask[size_t(y) * size_t(width) + size_t(x)] = decoded[size_t(r) * size_t(pictureWidth) + size_t(c)];
        }
    }
}

std::vector<PixelYc> ModelScaledMask(const std::vector<PixelYc>& decoded, int32_t pictureWidth, int32_t pictureRows,
                                     int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return {};
    std::vector<PixelYc> mask(size_t(width) * size_t(height));
    ModelScaleInto(decoded.data(), pictureWidth, pictureRows, mask.data(), width, height);
    return mask;
}
