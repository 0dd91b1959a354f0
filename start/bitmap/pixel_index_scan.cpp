#include "start/bitmap/pixel_index_scan.h"

#include <emmintrin.h>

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
        return upperHalf_ ? Scan<true, false>(bytes, nullptr, count) : Scan<false, false>(bytes, nullptr, count);
    }
    // The same for bytes & keep, byte by byte: the bits that keep clears count as index 0.
    bool AboveKept(const uint8_t* bytes, const uint8_t* keep, uint64_t count) const {
        return upperHalf_ ? Scan<true, true>(bytes, keep, count) : Scan<false, true>(bytes, keep, count);
    }

    // The same for 16-byte blocks, count a multiple of 16.
    bool AboveKeptBlocks(const uint8_t* bytes, const uint8_t* keep, uint32_t count) const {
        return upperHalf_ ? ScanBlocks<true>(bytes, keep, count) : ScanBlocks<false>(bytes, keep, count);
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
    template <bool kUpperHalf, bool kKept>
    bool Scan(const uint8_t* bytes, const uint8_t* keep, uint64_t count) const {
        uint64_t i = 0;
        FourWords wide = {0, 0, 0, 0};
        for (; i + 64 <= count; i += 64) {
            FourWords w[4];
            std::memcpy(w, bytes + i, 64);
            if constexpr (kKept) {
                FourWords k[4];
                std::memcpy(k, keep + i, 64);
                w[0] &= k[0], w[1] &= k[1], w[2] &= k[2], w[3] &= k[3];
            }
            wide |= Lane<kUpperHalf>(w[0]) | Lane<kUpperHalf>(w[1]) | Lane<kUpperHalf>(w[2]) | Lane<kUpperHalf>(w[3]);
        }
        uint32_t found = wide[0] | wide[1] | wide[2] | wide[3];
        for (; i + 4 <= count; i += 4) {
            uint32_t w;
            std::memcpy(&w, bytes + i, 4);
            if constexpr (kKept) {
                uint32_t k;
                std::memcpy(&k, keep + i, 4);
                w &= k;
            }
            found |= Lane<kUpperHalf>(w);
        }
        uint32_t last = 0;
        for (uint32_t k = 0; i < count; ++i, ++k) last |= uint32_t(bytes[i] & (kKept ? keep[i] : 0xFF)) << (8 * k);
        return ((found | Lane<kUpperHalf>(last)) & top_) != 0;
    }

    template <bool kUpperHalf>
    bool ScanBlocks(const uint8_t* bytes, const uint8_t* keep, uint32_t count) const {
        FourWords wide = {0, 0, 0, 0};
        for (uint32_t i = 0; i < count; i += 16) {
            FourWords w, k;
            std::memcpy(&w, bytes + i, 16);
            std::memcpy(&k, keep + i, 16);
            wide |= Lane<kUpperHalf>(w & k);
        }
        return ((wide[0] | wide[1] | wide[2] | wide[3]) & top_) != 0;
    }

    uint32_t top_ = 0, add_ = 0;
    bool upperHalf_ = false;
};

// Rows of 1, 2, 4 or 8 bits. A picture with no padding is one run of bytes. Short rows are read many at
// a time through a pattern that keeps each row's pixel bits and clears its padding, so that a thin picture
// costs about a read of its bytes; longer rows are read one at a time: their whole bytes in words, then the
// byte the width ends in with its remaining bits cleared. A row's padding is never judged.
bool RowsAbove(ByteSpan bytes, const BitmapLayout& layout, const IndexLimit& limit) {
    const uint64_t bits = uint64_t(layout.width) * layout.bitCount;
    const uint64_t whole = bits / 8;
    const uint32_t lastBits = uint32_t(bits % 8);
    const uint8_t lastMask = uint8_t(0xFF00u >> lastBits);
    const uint8_t* first = bytes.data + layout.pixelOffset;
    const uint64_t stride = layout.rowStride, rows = uint64_t(layout.rows);
    // In pieces, so that a picture stops soon after its first index above the limit.
    constexpr uint64_t kPiece = 64 * 1024;
    if (lastBits == 0 && whole == stride) {
        const uint64_t total = whole * rows;
        for (uint64_t at = 0; at < total; at += kPiece)
            if (limit.Above(first + at, std::min(kPiece, total - at))) return true;
        return false;
    }
    // The pattern: whole rows, as many as fill a multiple of 64 bytes up to its size.
    constexpr uint64_t kPattern = 4096;
    uint64_t period = stride;
    while (period % 64 && period <= kPattern) period += stride;
    if (period <= kPattern && rows > 1) {
        alignas(16) uint8_t keep[kPattern];
        const uint64_t length = kPattern / period * period;
        for (uint64_t row = 0; row < length; row += stride) {
            std::memset(keep + row, 0xFF, whole);
            if (lastBits) keep[row + whole] = lastMask;
            std::memset(keep + row + whole + (lastBits ? 1 : 0), 0, stride - whole - (lastBits ? 1 : 0));
        }
        // Every row but the last: the last may end at the file's end, without its padding.
        const uint64_t total = stride * (rows - 1);
        for (uint64_t at = 0; at < total; at += length)
            if (limit.AboveKept(first + at, keep, std::min(length, total - at))) return true;
        return limit.AboveKept(first + total, keep, whole + (lastBits ? 1 : 0));
    }
    for (uint64_t i = 0; i < rows; ++i) {
        const uint8_t* row = first + i * stride;
        if (limit.Above(row, whole)) return true;
        if (lastBits) {
            const uint8_t last = row[whole] & lastMask;
            if (limit.Above(&last, 1)) return true;
        }
    }
    return false;
}

// Whether any of the repeated runs names an index above limit: at 8 bits its value; at 4 bits its first
// nibble, and its second when the run has more than one pixel.
bool RepeatedRunsAbove(const RepeatedRuns& runs, bool fourBits, uint32_t limit) {
    __m128i highest = _mm_setzero_si128();  // per word: the highest index its runs name
    for (int32_t b = 0; 8 * b < runs.runs; ++b) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(runs.pairs + 16 * b));
        __m128i values = _mm_srli_epi16(bytes, 8);
        if (runs.runs - 8 * b < 8) values = _mm_and_si128(values, WordsBelow(runs.runs - 8 * b));
        if (!fourBits) {
            highest = _mm_max_epi16(highest, values);
        } else {
            const __m128i single = _mm_cmpeq_epi16(_mm_and_si128(bytes, _mm_set1_epi16(0x00FF)), _mm_set1_epi16(1));
            const __m128i second = _mm_andnot_si128(single, _mm_and_si128(values, _mm_set1_epi16(0x0F)));
            highest = _mm_max_epi16(highest, _mm_max_epi16(_mm_srli_epi16(values, 4), second));
        }
    }
    return _mm_movemask_epi8(_mm_cmpgt_epi16(highest, _mm_set1_epi16(int16_t(limit)))) != 0;
}

// Literal pixels of a run above limit: a few bytes one at a time, more a word at a time.
inline __attribute__((always_inline)) bool LiteralAbove(const RunPixels& pixels, int32_t count, bool fourBits,
                                                         uint32_t limit, const IndexLimit& lanes) {
    if (!fourBits) {
        if (count > 16) return lanes.Above(pixels.literal, uint64_t(count));
        for (int32_t k = 0; k < count; ++k)
            if (pixels.literal[k] > limit) return true;
        return false;
    }
    if (count > 32) return lanes.Above(pixels.literal, uint64_t(count / 2)) || (count % 2 && pixels(count - 1) > limit);
    for (int32_t k = 0; k < count / 2; ++k) {
        const uint8_t byte = pixels.literal[k];
        if ((byte >> 4) > limit || (byte & 0x0F) > limit) return true;
    }
    return count % 2 && pixels(count - 1) > limit;
}

// A run-length stream walked as the render walks it: a repeated run names its first two pixels at most
// (two alternating nibbles at 4 bits), a literal run its bytes.
bool StreamAbove(ByteSpan bytes, const BitmapLayout& layout, uint32_t limit, RunLengthWaypoints* waypoints) {
    const bool fourBits = layout.encoding == PixelEncoding::Rle4;
    const IndexLimit lanes(layout.bitCount, limit);
    bool above = false;
    RunLengthWaypoints unwanted;
    RunLengthWaypoints& marks = waypoints ? *waypoints : unwanted;
    marks.count = 0;
    // One place in each span of every rows, the first row an end of line begins there.
    const int64_t every = (int64_t(layout.rows) + RunLengthWaypoints::kMax - 1) / RunLengthWaypoints::kMax;
    int64_t next = every;
    WalkRunLengths(
        bytes.data + layout.pixelOffset, bytes.size - layout.pixelOffset, fourBits, layout.width, layout.rows,
        [&](int32_t, int32_t, int32_t count, const RunPixels& pixels) __attribute__((always_inline)) {
            if (!pixels.literal)
                above = pixels(0) > limit || (count > 1 && pixels(1) > limit);
            else
                above = LiteralAbove(pixels, count, fourBits, limit, lanes);
            return !above;
        },
        [&](int32_t, int32_t, const RepeatedRuns& runs) {
            above = RepeatedRunsAbove(runs, fourBits, limit);
            return !above;
        },
        [&](int32_t, int32_t, const LiteralRuns& runs) {
            above = lanes.AboveKeptBlocks(runs.at, runs.keep, runs.reach);
            return !above;
        },
        [&](int32_t row, uint64_t offset) {
            if (row < next) return;
            if (marks.count < RunLengthWaypoints::kMax) {
                marks.rows[marks.count] = row;
                marks.offsets[marks.count] = offset;
                ++marks.count;
            }
            next = (row / every + 1) * every;
        });
    if (above) marks.count = 0;
    return above;
}
}  // namespace

bool PixelIndicesAtMost(ByteSpan bytes, const BitmapLayout& layout, uint32_t limit, RunLengthWaypoints* waypoints) {
    if (waypoints) waypoints->count = 0;
    if (limit >= (1u << layout.bitCount) - 1) return true;
    if (layout.encoding == PixelEncoding::Rle8 || layout.encoding == PixelEncoding::Rle4)
        return !StreamAbove(bytes, layout, limit, waypoints);
    return !RowsAbove(bytes, layout, IndexLimit(layout.bitCount, limit));
}

