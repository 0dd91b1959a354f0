#include "start/bitmap/bitmap_layout.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "start/bitmap/bmp_header.h"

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

// Colour indices tested against a limit a 32-bit word at a time. A word holds 32 / bits lanes, each one
// index; no lane carries into the next: only its lower bits are added to, and the sum stays below the lane's
// top bit plus what the lower bits can hold. A lane's top bit in the result says its index is above the limit.
class IndexLimit {
public:
    // limit below 2^bits - 1: at or above it every index fits, and nothing needs reading.
    IndexLimit(uint32_t bitCount, uint32_t limit) {
        uint32_t lanes = 0;  // 1 in the lowest bit of every lane
        for (uint32_t bit = 0; bit < 32; bit += bitCount) lanes |= 1u << bit;
        const uint32_t half = 1u << (bitCount - 1);  // a lane's top bit
        top_ = lanes * half;
        upperHalf_ = limit >= half;
        // Lower bits v + add reach the top bit exactly when v exceeds the limit's lower bits (upper half: the
        // top bit set too; lower half: any index with its top bit set is above the limit already).
        add_ = lanes * (upperHalf_ ? 2 * half - 1 - limit : half - 1 - limit);
    }

    // Nonzero when an index of a word, where index 0 pads what the picture does not cover, is above the limit.
    bool Above(const uint8_t* bytes, uint64_t count) const {
        return upperHalf_ ? Scan<true>(bytes, count) : Scan<false>(bytes, count);
    }

private:
    // Four words side by side, added word by word: the compiler's vectors, SSE2 registers here.
    typedef uint32_t FourWords __attribute__((vector_size(16)));

    template <bool kUpperHalf, typename Word>
    Word Lane(Word word) const {
        const Word sum = (word & ~top_) + add_;
        return kUpperHalf ? sum & word : sum | word;
    }

    // 64 bytes at a time, then whole words, then the last bytes; only the top bits of the sum count.
    template <bool kUpperHalf>
    bool Scan(const uint8_t* bytes, uint64_t count) const {
        uint64_t i = 0;
        FourWords wide = {0, 0, 0, 0};
        for (; i + 64 <= count; i += 64) {
            FourWords w[4];
            std::memcpy(w, bytes + i, 64);
            wide |= Lane<kUpperHalf>(w[0]) | Lane<kUpperHalf>(w[1]) | Lane<kUpperHalf>(w[2]) | Lane<kUpperHalf>(w[3]);
        }
        uint32_t found = wide[0] | wide[1] | wide[2] | wide[3];
        for (; i + 4 <= count; i += 4) {
            uint32_t w;
            std::memcpy(&w, bytes + i, 4);
            found |= Lane<kUpperHalf>(w);
        }
        uint32_t last = 0;
        for (uint32_t k = 0; i < count; ++i, ++k) last |= uint32_t(bytes[i]) << (8 * k);
        return ((found | Lane<kUpperHalf>(last)) & top_) != 0;
    }

    uint32_t top_ = 0, add_ = 0;
    bool upperHalf_ = false;
};

// Rows of 1, 2, 4 or 8 bits: each row's whole bytes in words, then the byte the width ends in with its
// remaining bits cleared. A row's padding is never read; a picture with none is one run of bytes.
bool RowsAbove(ByteSpan bytes, const BitmapLayout& layout, const IndexLimit& limit) {
    const uint64_t bits = uint64_t(layout.width) * layout.bitCount;
    const uint64_t whole = bits / 8;
    const uint32_t lastBits = uint32_t(bits % 8);
    const uint8_t lastMask = uint8_t(0xFF00u >> lastBits);
    const uint8_t* first = bytes.data + layout.pixelOffset;
    if (lastBits == 0 && whole == layout.rowStride) {
        // In pieces, so that a picture stops soon after its first index above the limit.
        constexpr uint64_t kPiece = 64 * 1024;
        const uint64_t total = whole * uint64_t(layout.rows);
        for (uint64_t at = 0; at < total; at += kPiece)
            if (limit.Above(first + at, std::min(kPiece, total - at))) return true;
        return false;
    }
    for (int32_t i = 0; i < layout.rows; ++i) {
        const uint8_t* row = first + uint64_t(i) * layout.rowStride;
        if (limit.Above(row, whole)) return true;
        if (lastBits) {
            const uint8_t last = row[whole] & lastMask;
            if (limit.Above(&last, 1)) return true;
        }
    }
    return false;
}

// A run-length stream walked as the render walks it: a repeated run names its first two pixels at most
// (two alternating nibbles at 4 bits), a literal run its bytes, read a word at a time.
bool StreamAbove(ByteSpan bytes, const BitmapLayout& layout, uint32_t limit) {
    const bool fourBits = layout.encoding == PixelEncoding::Rle4;
    const IndexLimit lanes(layout.bitCount, limit);
    bool above = false;
    WalkRunLengths(bytes.data + layout.pixelOffset, bytes.size - layout.pixelOffset, fourBits, layout.width,
                   layout.rows, [&](int32_t, int32_t, int32_t count, const RunPixels& pixels) {
                       if (!pixels.literal) {
                           above = pixels(0) > limit || (count > 1 && pixels(1) > limit);
                       } else if (!fourBits) {
                           above = lanes.Above(pixels.literal, uint64_t(count));
                       } else {
                           above = lanes.Above(pixels.literal, uint64_t(count / 2)) ||
                                   (count % 2 && pixels(count - 1) > limit);
                       }
                       return !above;
                   });
    return above;
}

// Width, height, depth and encoding from the info header; the masks and the table's place with them.
bool ReadInfoHeader(LittleEndianReader& reader, uint64_t infoSize, BitmapLayout* layout, int64_t* height) {
    const int32_t width = int32_t(reader.Read32(kWidthPosition));
    *height = int32_t(reader.Read32(kHeightPosition));
    const uint16_t bitCount = reader.Read16(kBitCountPosition);
    const uint32_t compression = reader.Read32(kCompressionPosition);
    if (width <= 0) return false;
    layout->width = width;
    layout->bitCount = bitCount;
    layout->tableOffset = kFileHeaderSize + infoSize;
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
            if (!reader.Holds(kMasksPosition, 12)) return false;
            layout->encoding = PixelEncoding::Masked;
            return ReadMasks(reader.Read32(kMasksPosition), reader.Read32(kMasksPosition + 4),
                             reader.Read32(kMasksPosition + 8), bitCount, layout);
        }
        default:  // JPEG, PNG and anything unknown
            return false;
    }
}
}  // namespace

bool PixelIndicesAtMost(ByteSpan bytes, const BitmapLayout& layout, uint32_t limit) {
    if (limit >= (1u << layout.bitCount) - 1) return true;
    if (layout.encoding == PixelEncoding::Rle8 || layout.encoding == PixelEncoding::Rle4)
        return !StreamAbove(bytes, layout, limit);
    return !RowsAbove(bytes, layout, IndexLimit(layout.bitCount, limit));
}

uint64_t BitmapRowStride(uint32_t bitCount, uint32_t width) { return (UnpaddedRowBytes(bitCount, width) + 3) / 4 * 4; }

bool ReadBitmapLayout(ByteSpan bytes, BitmapLayout* layout) {
    if (!bytes.data) return false;
    LittleEndianReader reader(bytes);
    const uint64_t size = bytes.size;
    const uint64_t infoSize = reader.Read32(kInfoSizePosition);
    if (reader.Overran() || !reader.Holds(kFileHeaderSize, infoSize)) return false;

    BitmapLayout read;
    int64_t height = 0;
    if (infoSize == kCoreHeaderSize) {
        read.width = reader.Read16(kCoreWidthPosition);
        height = reader.Read16(kCoreHeightPosition);
        read.bitCount = reader.Read16(kCoreBitCountPosition);
        read.tableOffset = kFileHeaderSize + kCoreHeaderSize;
        read.tableEntrySize = 3;
        read.encoding = read.bitCount == 24 ? PixelEncoding::Rgb24 : PixelEncoding::Indexed;
        if (read.width == 0 || !IsIndexedOrRgb24Depth(read.bitCount)) return false;
    } else if (infoSize >= kInfoHeaderSize) {
        if (!ReadInfoHeader(reader, infoSize, &read, &height)) return false;
    } else {
        return false;
    }
    const int64_t rows = height < 0 ? -height : height;
    if (rows == 0 || rows > INT32_MAX) return false;
    read.rows = int32_t(rows);
    read.topRowFirst = height < 0;
    read.pixelOffset = reader.Read32(kOffBitsPosition);
    if (reader.Overran() || read.pixelOffset > size) return false;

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
        const uint32_t used = infoSize >= kInfoHeaderSize ? reader.Read32(kColoursUsedPosition) : 0;
        read.tableEntries = used > 0 && used <= entries ? used : entries;
        // Entries past the table are read where they lie, as long as the file holds them. When all
        // 2^bits entries fit, every index does; only a file too short for them needs its indices read.
        auto entryFits = [&](uint32_t index) {
            return read.tableOffset + uint64_t(index) * read.tableEntrySize + kColourBytesRead <= size;
        };
        if (!entryFits(entries - 1)) {
            if (!entryFits(0)) return false;
            const uint32_t fitting = uint32_t((size - read.tableOffset - kColourBytesRead) / read.tableEntrySize);
            if (!PixelIndicesAtMost(bytes, read, fitting)) return false;
        }
    }
    if (reader.Overran()) return false;
    *layout = read;
    return true;
}
