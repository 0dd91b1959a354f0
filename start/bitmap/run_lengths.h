// The run-length stream walker of the reader: one reading of the stream for
// both the layout's check and the render, so the two agree on every pixel.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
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

// Repeated runs side by side, as they lie in the stream: (count, value) byte pairs, eight or 32 of them.
struct RepeatedRuns {
    const uint8_t* pairs;
    int32_t runs;
    uint32_t pixelCount;  // of all together
    uint32_t count(int32_t k) const { return pairs[2 * k]; }
    RunPixels pixels(int32_t k, bool fourBits) const { return RunPixels{nullptr, pairs[2 * k + 1], fourBits}; }
};

// Whether the 16 * kBlocks bytes at at are repeated runs (no count of 0), and their pixels summed.
template <int kBlocks>
inline bool ReadRepeatedRuns(const uint8_t* at, uint32_t* pixels) {
    __m128i zeros = _mm_setzero_si128(), sums = _mm_setzero_si128();
    for (int b = 0; b < kBlocks; ++b) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * b));
        const __m128i counts = _mm_and_si128(bytes, _mm_set1_epi16(0x00FF));
        zeros = _mm_or_si128(zeros, _mm_cmpeq_epi16(counts, _mm_setzero_si128()));  // a count of 0: its word 0
        sums = _mm_add_epi64(sums, _mm_sad_epu8(counts, _mm_setzero_si128()));
    }
    if (_mm_movemask_epi8(zeros) != 0) return false;
    *pixels = uint32_t(_mm_cvtsi128_si32(sums)) + uint32_t(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
    return true;
}

// Calls run(fileRow, column, count, pixels) for every run of pixels that a run-length stream writes
// inside the picture, rows and columns ascending; pixels(k) is the index of the run's pixel k.
// Runs are cut at the row's end, and the stream ends at the last row, an end-of-bitmap or its last byte.
// run may return bool: false ends the walk there.
// A caller that passes repeated (not null) is handed 8 or 32 repeated runs at once where they lie all in
// one row and wholly inside it, as repeated(fileRow, column, runs) (returning bool too), instead of one
// call of run each: the same runs, in the same order.
template <typename Run, typename Repeated>
void WalkRunLengths(const uint8_t* stream, uint64_t size, bool fourBits, int32_t width, int32_t rows, Run&& run,
                    Repeated&& repeated) {
    constexpr bool kRepeated = !std::is_null_pointer_v<std::remove_cvref_t<Repeated>>;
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
    while (end - at >= 2) {
        const uint8_t count = at[0], code = at[1];
        if constexpr (kRepeated) {
            // Repeated runs, many at a time while they stay inside the row; past its end they write nothing.
            uint32_t pixels = 0;
            if (count > 0 && end - at >= 16) {
                int32_t blocks = end - at >= 64 && ReadRepeatedRuns<4>(at, &pixels) ? 4 : 0;
                if (blocks == 4 && column < right && pixels > right - column) blocks = 0;
                if (blocks == 0) blocks = ReadRepeatedRuns<1>(at, &pixels) ? 1 : 0;
                if (blocks > 0 && column >= right) {
                    at += 16 * blocks;
                    continue;
                }
                if (blocks > 0 && pixels <= right - column) {
                    if (!repeated(int32_t(row), int32_t(column), RepeatedRuns{at, 8 * blocks, pixels})) break;
                    column += pixels;
                    at += 16 * blocks;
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

template <typename Run>
void WalkRunLengths(const uint8_t* stream, uint64_t size, bool fourBits, int32_t width, int32_t rows, Run&& run) {
    WalkRunLengths(stream, size, fourBits, width, rows, run, nullptr);
}
