// The run-length stream walker of the reader: one reading of the stream for
// both the layout's check and the render, so the two agree on every pixel.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <type_traits>

// The colour indices of one run: a repeated byte (two alternating nibbles at 4 bits) or literal bytes.
struct RunPixels {
    const uint8_t* literal;  // null for a repeated run
    uint8_t value;
    bool fourBits;

    uint32_t operator()(int64_t k) const {
        const uint8_t byte = literal ? literal[fourBits ? k / 2 : k] : value;
        if (!fourBits) return byte;
        return k % 2 == 0 ? uint32_t(byte >> 4) : uint32_t(byte & 0x0F);
    }
};

// Repeated runs side by side, as they lie in the stream: (count, value) byte pairs, one to 128 of them.
// 16 bytes may be read from each multiple of 16 bytes up to the last run.
struct RepeatedRuns {
    const uint8_t* pairs;
    int32_t runs;
    uint32_t pixelCount;  // of all together
    uint32_t count(int32_t k) const { return pairs[2 * k]; }
    RunPixels pixels(int32_t k, bool fourBits) const { return RunPixels{nullptr, pairs[2 * k + 1], fourBits}; }
};

// Ones in the 16-bit words of a vector below words, zeros in the others.
inline __m128i WordsBelow(int32_t words) {
    return _mm_cmpgt_epi16(_mm_set1_epi16(int16_t(words)), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
}

// The repeated runs in the 16 * kBlocks bytes at at, up to the first other command (a count of 0): how
// many, their pixels summed. The first block is judged alone, then the others all at once; only when
// another command lies among those are they read again, block by block.
template <int kBlocks>
inline int32_t ReadRepeatedRuns(const uint8_t* at, uint32_t* pixels) {
    const __m128i zero = _mm_setzero_si128();
    auto counts = [&](int b) {
        return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * b)), _mm_set1_epi16(0x00FF));
    };
    auto total = [&](__m128i sums) {
        *pixels = uint32_t(_mm_cvtsi128_si32(sums)) + uint32_t(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
    };
    // The runs of block b before its first other command, their pixels added to sums; 8 when it holds none.
    auto runsBefore = [&](int b, __m128i* sums) {
        const __m128i c = counts(b);
        const int zeros = _mm_movemask_epi8(_mm_cmpeq_epi16(c, zero));  // 2 bits a command
        const int32_t runs = zeros ? __builtin_ctz(uint32_t(zeros)) / 2 : 8;
        *sums = _mm_add_epi64(*sums, _mm_sad_epu8(_mm_and_si128(c, WordsBelow(runs)), zero));
        return runs;
    };
    __m128i sums = zero;
    const int32_t first = runsBefore(0, &sums);
    if (first < 8 || kBlocks == 1) {
        total(sums);
        return first;
    }
    __m128i rest = sums, least = _mm_set1_epi16(1);
    for (int b = 1; b < kBlocks; ++b) {
        const __m128i c = counts(b);
        least = _mm_min_epi16(least, c);
        rest = _mm_add_epi64(rest, _mm_sad_epu8(c, zero));
    }
    if (__builtin_expect(_mm_movemask_epi8(_mm_cmpeq_epi16(least, zero)) == 0, 1)) {
        total(rest);
        return 8 * kBlocks;
    }
    for (int b = 1;; ++b) {
        const int32_t runs = runsBefore(b, &sums);
        if (runs < 8) {
            total(sums);
            return 8 * b + runs;
        }
    }
}

// Literal runs side by side, as they lie in the stream: runs of count pixels each, step bytes apart
// (the two command bytes, the pixels and the padding to an even length), bytes of all together.
// keep holds, for each of those bytes, the bits that are pixels inside these runs: 0 over the command
// bytes and the padding, and over the unused low nibble that ends an odd run at 4 bits.
struct LiteralRuns {
    const uint8_t* at;
    const uint8_t* keep;
    int32_t runs;
    uint32_t count, step, bytes;
    uint32_t reach;  // bytes from at that may be read, a multiple of 16: keep is 0 past bytes
    uint32_t pixelCount() const { return uint32_t(runs) * count; }
    RunPixels pixels(int32_t k, bool fourBits) const { return RunPixels{at + size_t(k) * step + 2, 0, fourBits}; }
};

// The shape of a stream's literal runs of one length, for a window of such runs side by side: the
// bytes that the commands hold and those that are pixels, so that a window is recognised and its
// pixels judged 16 bytes at a time.
class LiteralShape {
public:
    static constexpr uint32_t kMaxBytes = 256;  // the window, at most; runs of longer steps are not windowed
    static constexpr uint32_t kNone = 256;      // the code before any shape is taken: no command's

    uint32_t code() const { return code_; }
    // At least two runs fit in the window; otherwise the shape stays as it was.
    void Take(uint8_t code, bool fourBits) {
        const uint32_t pixelBytes = fourBits ? (code + 1u) / 2 : code;
        const uint32_t step = 2 + (pixelBytes + 1) / 2 * 2;
        if (2 * step > kMaxBytes) return;
        code_ = code;
        step_ = step;
        runs_ = kMaxBytes / step;
        bytes_ = runs_ * step;
        vectors_ = (bytes_ + 15) / 16;
        std::fill(std::begin(expect_), std::end(expect_), uint8_t(0));
        std::fill(std::begin(care_), std::end(care_), uint8_t(0));
        std::fill(std::begin(keep_), std::end(keep_), uint8_t(0));
        for (uint32_t r = 0; r < runs_; ++r) {
            uint8_t* const at = keep_ + r * step;
            expect_[r * step + 1] = code;
            care_[r * step] = care_[r * step + 1] = 0xFF;
            std::fill(at + 2, at + 2 + code / (fourBits ? 2 : 1), uint8_t(0xFF));
            if (fourBits && code % 2) at[2 + code / 2] = 0xF0;
        }
    }
    // Bytes that must lie in the stream for a look at a window there.
    uint32_t reach() const { return 16 * vectors_; }
    // Whether the window at at holds runs of this shape, its command bytes all as expected.
    bool Holds(const uint8_t* at) const {
        __m128i differ = _mm_setzero_si128();
        for (uint32_t v = 0; v < vectors_; ++v) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * v));
            const __m128i expect = _mm_load_si128(reinterpret_cast<const __m128i*>(expect_ + 16 * v));
            const __m128i care = _mm_load_si128(reinterpret_cast<const __m128i*>(care_ + 16 * v));
            differ = _mm_or_si128(differ, _mm_and_si128(_mm_xor_si128(bytes, expect), care));
        }
        return _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xFFFF;
    }
    LiteralRuns At(const uint8_t* at) const { return LiteralRuns{at, keep_, int32_t(runs_), code_, step_, bytes_, reach()}; }

private:
    alignas(16) uint8_t expect_[kMaxBytes + 16];
    alignas(16) uint8_t care_[kMaxBytes + 16];
    alignas(16) uint8_t keep_[kMaxBytes + 16];
    uint32_t code_ = kNone, step_ = 0, runs_ = 0, bytes_ = 0, vectors_ = 0;
};

// Calls run(fileRow, column, count, pixels) for every run of pixels that a run-length stream writes
// inside the picture, rows and columns ascending; pixels(k) is the index of the run's pixel k.
// Runs are cut at the row's end, and the stream ends at the last row, an end-of-bitmap or its last byte.
// run may return bool: false ends the walk there.
// A caller that passes repeated (not null) is handed up to 128 repeated runs at once where they lie all in
// one row and wholly inside it, as repeated(fileRow, column, runs) (returning bool too), instead of one
// call of run each; one that passes literals, a window of literal runs of one length in the same way, as
// literals(fileRow, column, runs): the same runs, in the same order. One that passes lines is told of each
// row that an end of line begins, as lines(fileRow, offset of its first command from stream).
template <typename Run, typename Repeated, typename Literals, typename Lines>
void WalkRunLengths(const uint8_t* stream, uint64_t size, bool fourBits, int32_t width, int32_t rows, Run&& run,
                    Repeated&& repeated, Literals&& literals, Lines&& lines) {
    constexpr bool kRepeated = !std::is_null_pointer_v<std::remove_cvref_t<Repeated>>;
    constexpr bool kLiterals = !std::is_null_pointer_v<std::remove_cvref_t<Literals>>;
    constexpr bool kLines = !std::is_null_pointer_v<std::remove_cvref_t<Lines>>;
    // A position past the right edge is kept at the edge (nothing is written there until the next line) and
    // the walk ends past the last row, so that 32 bits hold any position however far the stream pushes it.
    const uint32_t right = uint32_t(width), last = uint32_t(rows);
    uint32_t row = 0, column = 0;
    const uint8_t* at = stream;
    const uint8_t* const end = stream + size;
    // Inlined at each use, so that a repeated run costs the loop a few instructions and no call.
    auto emit = [&](uint32_t count, const RunPixels& pixels) __attribute__((always_inline)) {
        bool goOn = true;
        if (column < right) {
            const int32_t cut = int32_t(std::min(count, right - column));
            if constexpr (std::is_void_v<decltype(run(0, 0, 0, pixels))>)
                run(int32_t(row), int32_t(column), cut, pixels);
            else
                goOn = run(int32_t(row), int32_t(column), cut, pixels);
        }
        column = std::min(column + count, right);
        return goOn;
    };
    if (last == 0) return;
    size_t lastLiteralStep = 0;
    uint8_t lastLiteralCode = 0;
    // Taken from the second of two literal runs of one length in a row; only a caller of literals needs it.
    struct NoShape {
        uint32_t code() const { return LiteralShape::kNone; }
    };
    std::conditional_t<kLiterals, LiteralShape, NoShape> shape;
    while (end - at >= 2) {
        const uint8_t count = at[0], code = at[1];
        if constexpr (kRepeated) {
            // Repeated runs, many at a time while they stay inside the row; past its end they write nothing.
            uint32_t pixels = 0;
            if (count > 0 && end - at >= 16) {
                int32_t runs = end - at >= 256 ? ReadRepeatedRuns<16>(at, &pixels) : 0;
                if (runs == 0 || (column < right && pixels > right - column)) runs = ReadRepeatedRuns<1>(at, &pixels);
                if (column >= right) {
                    at += 2 * runs;
                    continue;
                }
                if (pixels <= right - column) {
                    if (!repeated(int32_t(row), int32_t(column), RepeatedRuns{at, runs, pixels})) break;
                    column += pixels;
                    at += 2 * runs;
                    continue;
                }
            }
        }
        if constexpr (kLiterals) {
            // A window of literal runs of the shape taken, while it stays inside the row.
            if (count == 0 && code == shape.code() && uint64_t(end - at) >= shape.reach() && shape.Holds(at)) {
                const LiteralRuns runs = shape.At(at);
                if (column >= right) {
                    at += runs.bytes;
                    continue;
                }
                if (runs.pixelCount() <= right - column) {
                    if (!literals(int32_t(row), int32_t(column), runs)) break;
                    column += runs.pixelCount();
                    at += runs.bytes;
                    continue;
                }
            }
        }
        at += 2;
        if (count > 0) {
            if (!emit(count, RunPixels{nullptr, code, fourBits})) break;
        } else if (code == 0) {  // end of line
            if (++row == last) break;
            column = 0;
            if constexpr (kLines) lines(int32_t(row), uint64_t(at - stream));
        } else if (code == 1) {  // end of bitmap
            break;
        } else if (code == 2) {  // delta: right and down
            if (end - at < 2) break;
            column = std::min(column + at[0], right);
            row += at[1];
            if (row >= last) break;
            at += 2;
        } else {  // literal pixels, padded to a 16-bit boundary
            const size_t bytes = fourBits ? (size_t(code) + 1) / 2 : code;
            const size_t left = size_t(end - at);
            if (bytes > left) {  // fewer than 255 bytes
                emit(uint32_t(left) * (fourBits ? 2 : 1), RunPixels{at, 0, fourBits});
                break;
            }
            if (!emit(code, RunPixels{at, 0, fourBits})) break;
            if constexpr (kLiterals) {
                if (code == lastLiteralCode && code != shape.code()) shape.Take(code, fourBits);
                lastLiteralCode = code;
            }
            // A stream's literal runs are most often as long as the one before. When this one is, the step
            // is taken from the register that holds the last one's, hidden from the compiler so that it
            // stays a predicted branch: the walk then need not wait for this run's code to be read.
            const size_t step = (bytes + 1) / 2 * 2;
            size_t lastStep = lastLiteralStep;
            asm("" : "+r"(lastStep));
            if (step == lastLiteralStep) {
                at += std::min(left, lastStep);
            } else {
                at += std::min(left, step);
                lastLiteralStep = step;
            }
        }
    }
}

template <typename Run, typename Repeated, typename Literals>
void WalkRunLengths(const uint8_t* stream, uint64_t size, bool fourBits, int32_t width, int32_t rows, Run&& run,
                    Repeated&& repeated, Literals&& literals) {
    WalkRunLengths(stream, size, fourBits, width, rows, run, repeated, literals, nullptr);
}

template <typename Run, typename Repeated>
void WalkRunLengths(const uint8_t* stream, uint64_t size, bool fourBits, int32_t width, int32_t rows, Run&& run,
                    Repeated&& repeated) {
    WalkRunLengths(stream, size, fourBits, width, rows, run, repeated, nullptr, nullptr);
}

template <typename Run>
void WalkRunLengths(const uint8_t* stream, uint64_t size, bool fourBits, int32_t width, int32_t rows, Run&& run) {
    WalkRunLengths(stream, size, fourBits, width, rows, run, nullptr, nullptr, nullptr);
}
