/*
 * Turns the bytes of a BMP into YC pixels, top row first, and scales them into a mask. ReadHeader
 * gathers offsets, depth and channel masks through Bytes, which yields 0 past the end and clears a
 * flag that ReferenceDecode tests before using the fields. Run-length pictures are first expanded
 * into colour indices, while other pixels are read straight from their file rows. The colours then
 * pass through the caller's convert, and ReferenceMask hands the picture to ModelScaleInto.
 */
#include "tests/support/reference_decoder.h"

#include <cstdlib>

#include "tests/support/mask_model.h"

namespace {
// What the headers say, read the plain way: each field by its offset, 0 past the end.
struct Header {
    bool fits = true;  // every field read lay inside the bytes
    uint32_t infoSize = 0, compression = 0, bitCount = 0;
    int64_t width = 0, height = 0;
    // The pixels and table members are byte offsets from the start of the file, and entrySize is
    // the distance between colour entries.
    uint64_t pixels = 0, table = 0, entrySize = 4;
    // Red, green, blue, in that order.
    uint32_t masks[3] = {};
};

class Bytes {
public:
    explicit Bytes(ByteSpan bytes) : bytes_(bytes) {}
    bool Has(uint64_t at, uint64_t count) const { return at + count <= bytes_.size; }
    uint32_t Byte(uint64_t at) const { return Has(at, 1) ? bytes_.data[at] : 0; }
    // Reads a little-endian number from its highest byte down: bytes 36 04 (hex) give 4 * 256 + 54
    // = 1078. The flag is only cleared, never set, so one flag can cover a series of reads.
    uint32_t Field(uint64_t at, int count, bool* fits) const {
        if (!Has(at, uint64_t(count))) *fits = false;
        uint32_t value = 0;
        for (int i = count - 1; i >= 0; --i) value = value * 256 + Byte(at + uint64_t(i));
        return value;
    }
    uint64_t size() const { return bytes_.size; }

private:
    ByteSpan bytes_;
};

Header ReadHeader(const Bytes& b) {
    Header h;
    h.infoSize = b.Field(14, 4, &h.fits);
    h.pixels = b.Field(10, 4, &h.fits);
    // The short header has unsigned 16-bit sizes, so its height cannot be negative, and its table
    // starts at 14 + 12 = 26.
    if (h.infoSize == 12) {
        h.width = b.Field(18, 2, &h.fits);
        h.height = b.Field(20, 2, &h.fits);
        h.bitCount = b.Field(24, 2, &h.fits);
        h.table = 26;
        h.entrySize = 3;
        return h;
    }
    // The cast restores the sign before widening; a height of 0xFFFFFFFE becomes -2, meaning two
    // rows stored top first.
    h.width = int32_t(b.Field(18, 4, &h.fits));
    h.height = int32_t(b.Field(22, 4, &h.fits));
    h.bitCount = b.Field(28, 2, &h.fits);
    h.compression = b.Field(30, 4, &h.fits);
    h.table = 14 + uint64_t(h.infoSize);
    if (h.compression == 3 || h.compression == 6) {
        // Offset 54 is 14 + 40, which holds the masks whether they belong to a longer header or
        // follow a 40-byte one. Only in the second case do they push the colour table back, by 12
        // bytes or, with a fourth mask, 16.
        for (int k = 0; k < 3; ++k) h.masks[k] = b.Field(54 + 4 * uint64_t(k), 4, &h.fits);
        if (h.infoSize == 40) h.table += h.compression == 3 ? 12 : 16;
    } else if (h.bitCount == 16) {
        h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
    } else {
        h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF;
    }
    return h;
}

// A channel picked by its mask, rounded to 8 bits.
uint8_t Channel(uint32_t pixel, uint32_t mask) {
    // Without a set bit the shift search below would have nothing to stop it.
    if (mask == 0) return 0;
    uint32_t shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const double most = double(uint64_t(mask) >> shift);
    return uint8_t(double((pixel & mask) >> shift) * 255.0 / most + 0.5);
}

// Colour index of pixel j of an uncompressed row, spelled out per depth.
uint32_t IndexInRow(const Bytes& b, uint64_t row, uint32_t bitCount, uint64_t j) {
    // The leftmost pixel sits in the highest bits. At 2 bits, pixel 5 is in byte 1 and is shifted
    // down by 6 - 2 = 4.
    switch (bitCount) {
        case 1: return (b.Byte(row + j / 8) >> (7 - j % 8)) & 1;
        case 2: return (b.Byte(row + j / 4) >> (6 - 2 * (j % 4))) & 3;
        case 4: return j % 2 == 0 ? b.Byte(row + j / 2) >> 4 : b.Byte(row + j / 2) & 15;
        default: return b.Byte(row + j);
    }
}

// Colour indices of a run-length picture, file row order, every pixel the stream does not write 0.
std::vector<uint8_t> RunLengthIndices(const Bytes& b, const Header& h, bool four) {
    const int64_t width = h.width, rows = h.height;
    std::vector<uint8_t> indices(size_t(width * rows), 0);
    const uint64_t size = b.size();
    int64_t x = 0, y = 0;
    auto put = [&](int64_t k, uint32_t index) {
        // Pixels past the right edge are dropped, not wrapped to the next row. The loop condition
        // keeps y in range, since y does not change during a run.
        if (x + k < width) indices[size_t(y * width + x + k)] = uint8_t(index);
    };
    uint64_t i = h.pixels;
    while (y < rows && i + 2 <= size) {
        const uint32_t n = b.Byte(i), c = b.Byte(i + 1);
        i += 2;
        if (n) {
            // In 4-bit runs the two halves of the byte alternate: count 5 with byte 3A (hex)
            // writes 3, A, 3, A, 3.
            for (int64_t k = 0; k < n; ++k) put(k, four ? (k % 2 ? c & 15 : c >> 4) : c);
            x += n;
        } else if (c == 0) {
            // A zero count makes the second byte a command: 0 ends the row, 1 ends the picture, 2
            // moves the position, and 3 or more announces that many literal pixels.
            x = 0, ++y;
        } else if (c == 1) {
            break;
        } else if (c == 2) {
            if (i + 2 > size) break;
            // Both offsets are read before i moves on; the pixels jumped over keep index 0.
            x += b.Byte(i), y += b.Byte(i + 1), i += 2;
        } else {
            for (int64_t k = 0; k < c; ++k) {
                const uint64_t at = i + uint64_t(four ? k / 2 : k);
                // A stream cut off inside a literal run keeps what was written so far.
                if (at >= size) return indices;
                put(k, four ? (k % 2 ? b.Byte(at) & 15 : b.Byte(at) >> 4) : b.Byte(at));
            }
            x += c;
            // Literal runs are padded to an even number of bytes: five 4-bit pixels take 3 bytes
            // plus 1 of padding.
            const uint64_t count = four ? (uint64_t(c) + 1) / 2 : c;
            i += count + count % 2;
        }
    }
    return indices;
}
}  // namespace

// On false, picture may already hold the new size and some of the pixels, so its contents should
// not be used.
bool ReferenceDecode(ByteSpan bytes, ConvertRgbToYcFn convert, ReferencePicture* picture) {
    const Bytes b(bytes);
    const Header h = ReadHeader(b);
    // The height is held in 64 bits, so negating even the lowest 32-bit value cannot overflow.
    const int64_t rows = h.height < 0 ? -h.height : h.height;
    if (!h.fits || h.width <= 0 || rows == 0 || h.pixels > b.size()) return false;
    const bool rle8 = h.compression == 1, rle4 = h.compression == 2;
    const bool masked = h.bitCount == 16 || h.bitCount == 32, indexed = h.bitCount <= 8;
    if ((rle8 || rle4) && h.height < 0) return false;
    // Rows are padded to 4 bytes: 3 pixels of 24 bits fill 9 bytes but the stride is 12. The check
    // in the loop uses the 9, so the last row may lack its padding.
    const uint64_t stride = (uint64_t(h.width) * h.bitCount + 31) / 32 * 4;
    const uint64_t pixelBytes = (uint64_t(h.width) * h.bitCount + 7) / 8;  // of one row, padding left out
    std::vector<uint8_t> runIndices;
    if (rle8 || rle4) {
        Header top = h;
        top.height = rows;
        runIndices = RunLengthIndices(b, top, rle4);
    }
    picture->width = int32_t(h.width);
    picture->rows = int32_t(rows);
    picture->pixels.assign(size_t(h.width) * size_t(rows), PixelYc{});
    for (int64_t i = 0; i < rows; ++i) {
        const int64_t top = h.height < 0 ? i : rows - 1 - i;  // file row i is picture row top
        const uint64_t row = h.pixels + uint64_t(i) * stride;
        if (!rle8 && !rle4 && !b.Has(row, pixelBytes)) return false;
        for (int64_t j = 0; j < h.width; ++j) {
            PixelRgb colour{};
            if (h.bitCount == 24 && !rle8 && !rle4) {
                const uint64_t at = row + 3 * uint64_t(j);
                // The file stores blue, green, red, which is also the member order of PixelRgb.
                colour = PixelRgb{uint8_t(b.Byte(at)), uint8_t(b.Byte(at + 1)), uint8_t(b.Byte(at + 2))};
            } else if (masked) {
                bool fits = true;
                const uint32_t pixel = b.Field(row + uint64_t(j) * (h.bitCount / 8), int(h.bitCount / 8), &fits);
                colour = PixelRgb{Channel(pixel, h.masks[2]), Channel(pixel, h.masks[1]), Channel(pixel, h.masks[0])};
            } else if (indexed) {
                const uint32_t index = rle8 || rle4 ? runIndices[size_t(i * h.width + j)]
                                                    : IndexInRow(b, row, h.bitCount, uint64_t(j));
                const uint64_t entry = h.table + uint64_t(index) * h.entrySize;
                // The index is bounded by the end of the bytes, not by a colour count. Three bytes
                // are enough, even for the last entry of a 4-byte table.
                if (!b.Has(entry, 3)) return false;
                colour = PixelRgb{uint8_t(b.Byte(entry)), uint8_t(b.Byte(entry + 1)), uint8_t(b.Byte(entry + 2))};
            } else {
                return false;
            }
            convert(&picture->pixels[size_t(top * h.width + j)], &colour, 1);
        }
    }
    return true;
}

std::vector<PixelYc> ReferenceMask(ByteSpan bytes, int32_t width, int32_t height, ConvertRgbToYcFn convert) {
    ReferencePicture picture;
    // A picture that cannot be decoded and an empty target size both give an empty mask.
    if (!ReferenceDecode(bytes, convert, &picture) || width <= 0 || height <= 0) return {};
    std::vector<PixelYc> mask(size_t(width) * size_t(height));
    ModelScaleInto(picture.pixels.data(), picture.width, picture.rows, mask.data(), width, height);
    return mask;
}
