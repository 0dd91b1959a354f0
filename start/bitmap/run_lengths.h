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
    // 64 bits: deltas and runs may push the position far past the picture without wrapping.
    int64_t row = 0, column = 0;
    uint64_t at = 0;
    auto emit = [&](int64_t count, const RunPixels& pixels) {
        bool goOn = true;
        if (column < width) {
            const int32_t cut = int32_t(std::min<int64_t>(count, width - column));
            if constexpr (std::is_void_v<decltype(run(0, 0, 0, pixels))>)
                run(int32_t(row), int32_t(column), cut, pixels);
            else
                goOn = run(int32_t(row), int32_t(column), cut, pixels);
        }
        column += count;
        return goOn;
    };
    while (row < rows && size - at >= 2) {
        const uint8_t count = stream[at], code = stream[at + 1];
        at += 2;
        if (count > 0) {
            if (!emit(count, RunPixels{nullptr, code, fourBits})) break;
        } else if (code == 0) {  // end of line
            ++row;
            column = 0;
        } else if (code == 1) {  // end of bitmap
            break;
        } else if (code == 2) {  // delta: right and down
            if (size - at < 2) break;
            column += stream[at];
            row += stream[at + 1];
            at += 2;
        } else {  // literal pixels, padded to a 16-bit boundary
            const uint64_t bytes = fourBits ? (uint64_t(code) + 1) / 2 : code;
            if (bytes > size - at) {
                const uint64_t present = (size - at) * (fourBits ? 2 : 1);
                emit(int64_t(present), RunPixels{stream + at, 0, fourBits});
                break;
            }
            if (!emit(code, RunPixels{stream + at, 0, fourBits})) break;
            at += std::min(size - at, (bytes + 1) / 2 * 2);
        }
    }
}
