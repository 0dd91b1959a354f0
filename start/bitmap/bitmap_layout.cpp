#include "start/bitmap/bitmap_layout.h"

#include "start/bitmap/bmp_header.h"
#include "start/bitmap/pixel_index_scan.h"

namespace {
using namespace bmp_header;

constexpr uint64_t kColourBytesRead = 3;  // blue, green, red; a fourth byte is not read

enum Compression : uint32_t { kNone = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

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

// Width, height, depth and encoding from the info header; the masks and the table's place with them.
BitmapRefusal ReadInfoHeader(LittleEndianReader& reader, uint64_t infoSize, BitmapLayout* layout, int64_t* height) {
    const int32_t width = int32_t(reader.Read32(kWidthPosition));
    *height = int32_t(reader.Read32(kHeightPosition));
    const uint16_t bitCount = reader.Read16(kBitCountPosition);
    const uint32_t compression = reader.Read32(kCompressionPosition);
    if (width <= 0) return BitmapRefusal::NoPicture;
    if (!HasRowBytes(bitCount)) return BitmapRefusal::UnreadDepth;
    layout->width = width;
    layout->bitCount = bitCount;
    layout->tableOffset = kFileHeaderSize + infoSize;
    auto masks = [&](uint32_t red, uint32_t green, uint32_t blue) {
        layout->encoding = PixelEncoding::Masked;
        return ReadMasks(red, green, blue, bitCount, layout) ? BitmapRefusal::None : BitmapRefusal::BadMasks;
    };
    auto only = [](bool readable) { return readable ? BitmapRefusal::None : BitmapRefusal::UnreadCompression; };
    switch (compression) {
        case kNone:
            if (bitCount == 16) return masks(0x7C00, 0x03E0, 0x001F);  // 5-5-5
            if (bitCount == 32) return masks(0xFF0000, 0xFF00, 0xFF);
            layout->encoding = bitCount == 24 ? PixelEncoding::Rgb24 : PixelEncoding::Indexed;
            return BitmapRefusal::None;
        case kRle8:
            layout->encoding = PixelEncoding::Rle8;
            return only(bitCount == 8 && *height > 0);  // a run-length picture is stored bottom row first
        case kRle4:
            layout->encoding = PixelEncoding::Rle4;
            return only(bitCount == 4 && *height > 0);
        case kBitFields:
        case kAlphaBitFields:
            if (bitCount != 16 && bitCount != 32) return BitmapRefusal::UnreadCompression;
            // A 40-byte header has the masks behind it, before the colour table; longer ones hold them.
            if (infoSize == kInfoHeaderSize)
                layout->tableOffset += compression == kBitFields ? 12 : 16;
            else if (infoSize < kMasksInHeaderSize)
                return BitmapRefusal::UnknownHeader;
            if (!reader.Holds(kMasksPosition, 12)) return BitmapRefusal::Truncated;
            return masks(reader.Read32(kMasksPosition), reader.Read32(kMasksPosition + 4),
                         reader.Read32(kMasksPosition + 8));
        default:  // JPEG, PNG and anything unknown
            return BitmapRefusal::UnreadCompression;
    }
}
}  // namespace

uint64_t BitmapRowStride(uint32_t bitCount, uint32_t width) { return (UnpaddedRowBytes(bitCount, width) + 3) / 4 * 4; }

BitmapRefusal ParseBitmap(ByteSpan bytes, BitmapLayout* layout) {
    LittleEndianReader reader(bytes);
    if (reader.Read16(kMagicPosition) != kMagic || reader.Overran()) return BitmapRefusal::NotABitmap;
    const uint64_t size = bytes.size;
    const uint64_t infoSize = reader.Read32(kInfoSizePosition);
    if (reader.Overran() || !reader.Holds(kFileHeaderSize, infoSize)) return BitmapRefusal::Truncated;

    BitmapLayout read;
    int64_t height = 0;
    if (infoSize == kCoreHeaderSize) {
        read.width = reader.Read16(kCoreWidthPosition);
        height = reader.Read16(kCoreHeightPosition);
        read.bitCount = reader.Read16(kCoreBitCountPosition);
        read.tableOffset = kFileHeaderSize + kCoreHeaderSize;
        read.tableEntrySize = 3;
        read.encoding = read.bitCount == 24 ? PixelEncoding::Rgb24 : PixelEncoding::Indexed;
        if (read.width == 0) return BitmapRefusal::NoPicture;
        if (!IsIndexedOrRgb24Depth(read.bitCount)) return BitmapRefusal::UnreadDepth;
    } else if (infoSize >= kInfoHeaderSize) {
        const BitmapRefusal header = ReadInfoHeader(reader, infoSize, &read, &height);
        if (header != BitmapRefusal::None) return header;
    } else {
        return BitmapRefusal::UnknownHeader;
    }
    const int64_t rows = height < 0 ? -height : height;
    if (rows == 0 || rows > INT32_MAX) return BitmapRefusal::NoPicture;
    read.rows = int32_t(rows);
    read.topRowFirst = height < 0;
    read.pixelOffset = reader.Read32(kOffBitsPosition);
    if (reader.Overran() || read.pixelOffset > size) return BitmapRefusal::Truncated;

    const bool runLengths = read.encoding == PixelEncoding::Rle8 || read.encoding == PixelEncoding::Rle4;
    if (!runLengths) {
        // The rows, up to the last byte that the decode looks at in the last one.
        read.rowStride = BitmapRowStride(read.bitCount, uint32_t(read.width));
        const uint64_t lastRowBytes = UnpaddedRowBytes(read.bitCount, uint64_t(read.width));
        if (read.rowStride > size || uint64_t(rows - 1) > size / read.rowStride) return BitmapRefusal::Truncated;
        if (read.pixelOffset + uint64_t(rows - 1) * read.rowStride + lastRowBytes > size)
            return BitmapRefusal::Truncated;
    }
    if (read.encoding == PixelEncoding::Indexed || runLengths) {
        const uint32_t entries = 1u << read.bitCount;
        const uint32_t used = infoSize >= kInfoHeaderSize ? reader.Read32(kColoursUsedPosition) : 0;
        read.tableEntries = used > 0 && used <= entries ? used : entries;
        // Entries past the table are read where they lie, as long as the file holds them. When all
        // 2^bits entries fit, every index does; only a file too short for them needs its indices read.
        auto entryFits = [&](uint32_t index) {
            return read.tableOffset + uint64_t(index) * read.tableEntrySize + kColourBytesRead <= size;
        };
        if (!entryFits(entries - 1)) {
            if (!entryFits(0)) return BitmapRefusal::Truncated;
            const uint32_t fitting = uint32_t((size - read.tableOffset - kColourBytesRead) / read.tableEntrySize);
            if (!PixelIndicesAtMost(bytes, read, fitting, runLengths ? &read.waypoints : nullptr)) return BitmapRefusal::IndexPastTable;
        }
    }
    if (reader.Overran()) return BitmapRefusal::Truncated;
    *layout = read;
    return BitmapRefusal::None;
}
