#include "start/bitmap/pixel_index_scan.h"

#include <algorithm>
#include <cstring>

#include "start/bitmap/run_lengths.h"

namespace {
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

}  // namespace

bool PixelIndicesAtMost(ByteSpan bytes, const BitmapLayout& layout, uint32_t limit) {
    if (limit >= (1u << layout.bitCount) - 1) return true;
    if (layout.encoding == PixelEncoding::Rle8 || layout.encoding == PixelEncoding::Rle4)
        return !StreamAbove(bytes, layout, limit);
    return !RowsAbove(bytes, layout, IndexLimit(layout.bitCount, limit));
}

