#include "start/mask_decoder.h"

#include <algorithm>
#include <cstddef>

namespace {
constexpr size_t kWidthPosition = 18;
constexpr size_t kHeightPosition = 22;
constexpr size_t kBitCountPosition = 28;
constexpr size_t kColourEntrySize = 4;
constexpr size_t kColourBytesRead = 3;  // blue, green, red; the fourth byte is not read

bool ReadsPixelBytes(uint32_t bitCount) { return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24; }

// Bytes of one row before the padding; none for depths that have no row bytes.
uint64_t UnpaddedRowBytes(uint32_t bitCount, uint64_t width) {
    if (bitCount == 1) return (width + 7) / 8;
    if (bitCount == 4) return (width + 1) / 2;
    if (bitCount == 8) return width;
    if (bitCount > 8) return uint64_t(bitCount / 8) * width;
    return 0;
}

// Bytes of one row that the decode looks at.
uint64_t BytesReadPerRow(uint32_t bitCount, uint64_t width) {
    return ReadsPixelBytes(bitCount) ? UnpaddedRowBytes(bitCount, width) : 0;
}

// Colour-table index of pixel j of a row, for the depths that have one.
uint32_t ColourIndex(const uint8_t* row, uint32_t bitCount, int32_t j) {
    switch (bitCount) {
        case 1: return (row[j / 8] >> (7 - j % 8)) & 1;
        case 4: return j % 2 == 0 ? row[j / 2] >> 4 : row[j / 2] & 0x0F;
        case 8: return row[j];
        default: return 0;  // every other depth takes entry 0
    }
}

const uint8_t* FileRow(const BitmapFile& file, const BitmapLayout& layout, int32_t fileRow) {
    return file.pixelBits + size_t(fileRow) * size_t(layout.rowStride);
}

// Colour-table entries converted once, at their first use: a conversion depends on
// the colour alone, so the picture is the one a call per pixel gives, at a fraction
// of the calls. Only entries that pixels name are read.
class ColourTable {
public:
    ColourTable(const uint8_t* entries, ConvertRgbToYcFn convert) : entries_(entries), convert_(convert) {}

    const PixelYc& Colour(uint32_t index) {
        if (!converted_[index]) {
            const uint8_t* entry = entries_ + size_t(index) * kColourEntrySize;
            const PixelRgb colour{entry[0], entry[1], entry[2]};
            convert_(&colours_[index], &colour, 1);
            converted_[index] = true;
        }
        return colours_[index];
    }

private:
    const uint8_t* entries_;
    ConvertRgbToYcFn convert_;
    PixelYc colours_[256] = {};  // an index has at most 8 bits
    bool converted_[256] = {};
};

uint32_t HighestColourIndex(const BitmapFile& file, const BitmapLayout& layout) {
    if (!ReadsPixelBytes(layout.bitCount)) return 0;
    uint32_t highest = 0;
    for (int32_t i = 0; i < layout.rows; ++i) {
        const uint8_t* row = FileRow(file, layout, i);
        for (int32_t j = 0; j < layout.width; ++j) highest = std::max(highest, ColourIndex(row, layout.bitCount, j));
    }
    return highest;
}
}  // namespace

uint64_t BitmapRowStride(uint32_t bitCount, uint32_t width) { return (UnpaddedRowBytes(bitCount, width) + 3) / 4 * 4; }

bool ReadBitmapLayout(const BitmapFile& file, BitmapLayout* layout) {
    if (!file.fileData || file.fileSize < kColourTableOffset) return false;
    const int32_t width = int32_t(ReadLittle32(file.fileData + kWidthPosition));
    const int64_t height = int32_t(ReadLittle32(file.fileData + kHeightPosition));
    const uint16_t bitCount = ReadLittle16(file.fileData + kBitCountPosition);
    const int64_t rows = height < 0 ? -height : height;
    if (width <= 0 || rows == 0 || rows > INT32_MAX) return false;
    if (uint64_t(width) * uint64_t(rows) > SIZE_MAX / sizeof(PixelYc)) return false;

    BitmapLayout read;
    read.width = width;
    read.rows = int32_t(rows);
    read.topRowFirst = height < 0;
    read.bitCount = bitCount;
    read.rowStride = BitmapRowStride(bitCount, uint32_t(width));

    // The rows the decode reads, up to the last byte it looks at in the last one.
    const uint64_t rowsStart = uint64_t(file.pixelBits - file.fileData);
    const uint64_t lastRowBytes = BytesReadPerRow(bitCount, uint64_t(width));
    if (lastRowBytes > 0 && rowsStart + (uint64_t(rows) - 1) * read.rowStride + lastRowBytes > file.fileSize)
        return false;
    // Every depth but 24 reads colours from the table, entry 0 at least.
    if (bitCount != 24) {
        const uint64_t entryEnd = kColourTableOffset + uint64_t(HighestColourIndex(file, read)) * kColourEntrySize +
                                  kColourBytesRead;
        if (entryEnd > file.fileSize) return false;
    }
    *layout = read;
    return true;
}

void DecodeBitmap(const BitmapFile& file, const BitmapLayout& layout, PixelYc* image, ConvertRgbToYcFn convert) {
    ColourTable palette(file.bitmapInfo + kBitmapInfoHeaderSize, convert);
    for (int32_t i = 0; i < layout.rows; ++i) {
        // Bottom row first unless the header says otherwise: row 0 of the image is the picture's top.
        const int32_t imageRow = layout.topRowFirst ? i : layout.rows - 1 - i;
        PixelYc* out = image + size_t(imageRow) * size_t(layout.width);
        if (layout.bitCount == 24) {
            // A 24-bit row is exactly an array of PixelRgb.
            convert(out, reinterpret_cast<const PixelRgb*>(FileRow(file, layout, i)), layout.width);
            continue;
        }
        const uint8_t* row = ReadsPixelBytes(layout.bitCount) ? FileRow(file, layout, i) : nullptr;
        for (int32_t j = 0; j < layout.width; ++j) {
            const uint32_t k = row ? ColourIndex(row, layout.bitCount, j) : 0;
            out[j] = palette.Colour(k);
        }
    }
}
