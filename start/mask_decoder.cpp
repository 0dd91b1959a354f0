#include "start/mask_decoder.h"

#include <algorithm>
#include <cstddef>

namespace {
constexpr uint64_t kOffBitsPosition = 10;
constexpr uint64_t kInfoSizePosition = 14;
constexpr uint64_t kInfoStart = 14;
constexpr uint64_t kCoreHeaderSize = 12;  // OS/2: 16-bit width and height, 3-byte colour entries
constexpr uint64_t kInfoHeaderSize = 40;
constexpr uint64_t kMasksInHeaderSize = 52;  // from here on the header holds the red, green and blue masks
constexpr uint64_t kMasksPosition = 54;      // red, green, blue and alpha masks, in or just behind the header
constexpr uint64_t kColourBytesRead = 3;     // blue, green, red; a fourth byte is not read

enum Compression : uint32_t { kNone = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

uint32_t Read32(const BitmapFile& file, uint64_t at) { return ReadLittle32(file.fileData + at); }
uint16_t Read16(const BitmapFile& file, uint64_t at) { return ReadLittle16(file.fileData + at); }

bool HasRowBytes(uint32_t bitCount) {
    return bitCount == 1 || bitCount == 2 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
           bitCount == 32;
}

// Depths read through a colour table, or as 24-bit pixels, without bit masks.
bool IsIndexedOrRgb24Depth(uint32_t bitCount) {
    return bitCount == 1 || bitCount == 2 || bitCount == 4 || bitCount == 8 || bitCount == 24;
}

uint64_t UnpaddedRowBytes(uint32_t bitCount, uint64_t width) {
    return HasRowBytes(bitCount) ? (width * bitCount + 7) / 8 : 0;
}

// A mask of one contiguous run of set bits, within the pixel's bits.
bool ReadChannel(uint32_t mask, uint32_t bitCount, ChannelMask* channel) {
    if (mask == 0 || (bitCount < 32 && (mask >> bitCount) != 0)) return false;
    uint32_t shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const uint64_t run = uint64_t(mask >> shift) + 1;
    if (run & (run - 1)) return false;  // a gap between set bits
    uint32_t bits = 0;
    while ((uint64_t(1) << bits) < run) ++bits;
    *channel = ChannelMask{shift, bits};
    return true;
}

bool ReadMasks(uint32_t red, uint32_t green, uint32_t blue, uint32_t bitCount, BitmapLayout* layout) {
    if ((red & green) || (red & blue) || (green & blue)) return false;
    return ReadChannel(red, bitCount, &layout->red) && ReadChannel(green, bitCount, &layout->green) &&
           ReadChannel(blue, bitCount, &layout->blue);
}

uint32_t HighestIndexOfRows(const BitmapFile& file, const BitmapLayout& layout) {
    const uint32_t most = (1u << layout.bitCount) - 1;
    uint32_t highest = 0;
    for (int32_t i = 0; i < layout.rows && highest < most; ++i) {
        const uint8_t* row = file.fileData + layout.pixelOffset + uint64_t(i) * layout.rowStride;
        for (int32_t j = 0; j < layout.width; ++j)
            highest = std::max(highest, ColourIndexInRow(row, layout.bitCount, j));
    }
    return highest;
}

uint32_t HighestIndexOfStream(const BitmapFile& file, const BitmapLayout& layout) {
    uint32_t highest = 0;
    WalkRunLengths(file.fileData + layout.pixelOffset, file.fileSize - layout.pixelOffset,
                   layout.encoding == PixelEncoding::Rle4, layout.width, layout.rows,
                   [&](int32_t, int32_t, int32_t count, const RunPixels& pixels) {
                       // A repeated run names at most two indices, its first two pixels.
                       const int32_t named = pixels.literal ? count : std::min(count, 2);
                       for (int32_t k = 0; k < named; ++k) highest = std::max(highest, pixels(k));
                   });
    return highest;
}

// Width, height, depth and encoding from the info header; the masks and the table's place with them.
bool ReadInfoHeader(const BitmapFile& file, uint64_t infoSize, BitmapLayout* layout, int64_t* height) {
    const uint64_t size = file.fileSize;
    const int32_t width = int32_t(Read32(file, 18));
    *height = int32_t(Read32(file, 22));
    const uint16_t bitCount = Read16(file, 28);
    const uint32_t compression = Read32(file, 30);
    if (width <= 0) return false;
    layout->width = width;
    layout->bitCount = bitCount;
    layout->tableOffset = kInfoStart + infoSize;
    switch (compression) {
        case kNone:
            if (bitCount == 16 || bitCount == 32) {
                layout->encoding = PixelEncoding::Masked;
                return bitCount == 16 ? ReadMasks(0x7C00, 0x03E0, 0x001F, 16, layout)  // 5-5-5
                                      : ReadMasks(0xFF0000, 0xFF00, 0xFF, 32, layout);
            }
            layout->encoding = bitCount == 24 ? PixelEncoding::Rgb24 : PixelEncoding::Indexed;
            return IsIndexedOrRgb24Depth(bitCount);
        case kRle8:
            layout->encoding = PixelEncoding::Rle8;
            return bitCount == 8 && *height > 0;  // a run-length picture is stored bottom row first
        case kRle4:
            layout->encoding = PixelEncoding::Rle4;
            return bitCount == 4 && *height > 0;
        case kBitFields:
        case kAlphaBitFields: {
            if (bitCount != 16 && bitCount != 32) return false;
            // A 40-byte header has the masks behind it, before the colour table; longer ones hold them.
            if (infoSize == kInfoHeaderSize)
                layout->tableOffset += compression == kBitFields ? 12 : 16;
            else if (infoSize < kMasksInHeaderSize)
                return false;
            if (kMasksPosition + 12 > size) return false;
            layout->encoding = PixelEncoding::Masked;
            return ReadMasks(Read32(file, kMasksPosition), Read32(file, kMasksPosition + 4),
                             Read32(file, kMasksPosition + 8), bitCount, layout);
        }
        default:  // JPEG, PNG and anything unknown
            return false;
    }
}
}  // namespace

uint64_t BitmapRowStride(uint32_t bitCount, uint32_t width) { return (UnpaddedRowBytes(bitCount, width) + 3) / 4 * 4; }

bool ReadBitmapLayout(const BitmapFile& file, BitmapLayout* layout) {
    if (!file.fileData || file.fileSize < kInfoStart + 4) return false;
    const uint64_t size = file.fileSize;
    const uint64_t infoSize = Read32(file, kInfoSizePosition);
    if (kInfoStart + infoSize > size) return false;

    BitmapLayout read;
    int64_t height = 0;
    if (infoSize == kCoreHeaderSize) {
        read.width = Read16(file, 18);
        height = Read16(file, 20);
        read.bitCount = Read16(file, 24);
        read.tableOffset = kInfoStart + kCoreHeaderSize;
        read.tableEntrySize = 3;
        read.encoding = read.bitCount == 24 ? PixelEncoding::Rgb24 : PixelEncoding::Indexed;
        if (read.width == 0 || !IsIndexedOrRgb24Depth(read.bitCount)) return false;
    } else if (infoSize >= kInfoHeaderSize) {
        if (!ReadInfoHeader(file, infoSize, &read, &height)) return false;
    } else {
        return false;
    }
    const int64_t rows = height < 0 ? -height : height;
    if (rows == 0 || rows > INT32_MAX) return false;
    read.rows = int32_t(rows);
    read.topRowFirst = height < 0;
    read.pixelOffset = Read32(file, kOffBitsPosition);
    if (read.pixelOffset > size) return false;

    const bool runLengths = read.encoding == PixelEncoding::Rle8 || read.encoding == PixelEncoding::Rle4;
    if (!runLengths) {
        // The rows, up to the last byte that the decode looks at in the last one.
        read.rowStride = BitmapRowStride(read.bitCount, uint32_t(read.width));
        const uint64_t lastRowBytes = UnpaddedRowBytes(read.bitCount, uint64_t(read.width));
        if (read.rowStride > size || uint64_t(rows - 1) > size / read.rowStride) return false;
        if (read.pixelOffset + uint64_t(rows - 1) * read.rowStride + lastRowBytes > size) return false;
    }
    if (read.encoding == PixelEncoding::Indexed || runLengths) {
        const uint32_t entries = 1u << read.bitCount;
        const uint32_t used = infoSize >= kInfoHeaderSize ? Read32(file, 46) : 0;
        read.tableEntries = used > 0 && used <= entries ? used : entries;
        // Entries past the table are read where they lie, as long as the file holds them. When all
        // 2^bits entries fit, every index does; only a file too short for them needs its indices read.
        auto entryFits = [&](uint32_t index) {
            return read.tableOffset + uint64_t(index) * read.tableEntrySize + kColourBytesRead <= size;
        };
        if (!entryFits(entries - 1)) {
            const uint32_t highest = runLengths ? HighestIndexOfStream(file, read) : HighestIndexOfRows(file, read);
            if (!entryFits(highest)) return false;
        }
    }
    *layout = read;
    return true;
}
