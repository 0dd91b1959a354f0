// The run-length stream walker of the reader: one reading of the stream for
// both the layout's check and the render, so the two agree on every pixel.
#pragma once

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

// Calls run(fileRow, column, count, pixels) for every run of pixels that a run-length stream writes
// inside the picture, rows and columns ascending; pixels(k) is the index of the run's pixel k.
// Runs are cut at the row's end, and the stream ends at the last row, an end-of-bitmap or its last byte.
// run may return bool: false ends the walk there.
template <typename Run>
void WalkRunLengths(const uint8_t* stream, uint64_t size, bool fourBits, int32_t width, int32_t rows, Run&& run) {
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
    while (end - at >= 2) {
        const uint8_t count = at[0], code = at[1];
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
            at += std::min(left, (bytes + 1) / 2 * 2);
        }
    }
}
