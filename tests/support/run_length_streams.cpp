/*
 * Builds compressed bitmap data as a list of two-byte commands and padded literal runs.
 * SameShapeStream fixes one run shape up front, repeats it and breaks it with other commands,
 * while LiteralRunsStream repeats one all-zero literal run. Both write literals through
 * PutLiteral, which draws random content only when given a generator. At 4 bits highest must not
 * exceed 15, or an index spills into its neighbour's nibble.
 */
#include "tests/support/run_length_streams.h"

#include <algorithm>

namespace {
// Gives 0 to n - 1; n must not be 0, since it is the divisor.
uint32_t Below(std::mt19937& random, uint32_t n) { return uint32_t(random() % n); }

// pixels must be 3 to 255: after a 0 byte, the values 0, 1 and 2 mean end of line, end of bitmap
// and delta. Five pixels at 4 bits take 3 bytes, the last low nibble being padding, and one more
// byte makes the length even.
void PutLiteral(std::vector<uint8_t>& stream, bool fourBits, uint32_t pixels, std::mt19937* random, uint32_t highest) {
    auto index = [&] { return random && Below(*random, 4) ? Below(*random, highest + 1) : 0u; };
    // Often all ones, so that a reader taking padding for pixels gives a visible difference.
    auto padding = [&] { return random ? uint8_t(Below(*random, 2) ? 0xFF : Below(*random, 256)) : uint8_t(0); };
    stream.push_back(0);
    stream.push_back(uint8_t(pixels));
    const uint32_t bytes = fourBits ? (pixels + 1) / 2 : pixels;
    for (uint32_t i = 0; i < bytes; ++i) {
        uint8_t byte = uint8_t(fourBits ? index() << 4 | index() : index());
        if (fourBits && pixels % 2 && i == bytes - 1) byte = uint8_t((byte & 0xF0) | (padding() & 0x0F));
        stream.push_back(byte);
    }
    if (bytes % 2) stream.push_back(padding());
}
}  // namespace

std::vector<uint8_t> SameShapeStream(std::mt19937& random, bool fourBits, int32_t width, uint32_t highest) {
    // Short literal runs most often: the fast paths' windows hold many of them.
    const uint32_t pixels = Below(random, 3) ? 3 + Below(random, 14) : 3 + Below(random, 253);
    const bool repeated = Below(random, 5) == 0;
    const uint32_t runPixels = 1 + Below(random, Below(random, 2) ? 4 : 255);
    // Other commands every few runs, or seldom: long lines of the shape fill the fast paths' widest reads.
    const uint32_t breaks = Below(random, 2) ? 6 : 300;
    std::vector<uint8_t> stream;
    for (uint32_t command = 0, count = 20 + Below(random, 1000); command < count; ++command) {
        // With breaks at 6, about one command in six leaves the shape; with 300, about one in 300.
        const uint32_t kind = Below(random, breaks) ? 0 : 50 + Below(random, 10);
        if (kind < 50) {
            if (repeated) {
                stream.push_back(uint8_t(runPixels));
                const uint32_t first = Below(random, highest + 1), second = Below(random, 3) ? first : Below(random, highest + 1);
                stream.push_back(uint8_t(fourBits ? first << 4 | second : first));
            } else {
                PutLiteral(stream, fourBits, pixels, &random, highest);
            }
        } else if (kind < 53) {
            stream.insert(stream.end(), {0, 0});  // end of line
        } else if (kind < 55) {
            // The step right reaches 2 * width + 1 before it is cut to a byte, so with width 20 it
            // is 0 to 41 and can pass the row's end.
            stream.insert(stream.end(), {0, 2, uint8_t(Below(random, 2 * uint32_t(width) + 2)), uint8_t(Below(random, 2))});
        } else if (kind < 57) {
            PutLiteral(stream, fourBits, 3 + Below(random, 253), &random, highest);
        } else {
            stream.push_back(uint8_t(1 + Below(random, 255)));
            stream.push_back(uint8_t(fourBits ? Below(random, highest + 1) << 4 | Below(random, highest + 1)
                                              : Below(random, highest + 1)));
        }
    }
    if (Below(random, 3) == 0) stream.insert(stream.end(), {0, 1});
    // The cut can fall inside a command or leave nothing. At least 20 commands were written, so
    // the size passed to Below is not 0.
    if (Below(random, 4) == 0) stream.resize(Below(random, uint32_t(stream.size())));
    return stream;
}

std::vector<uint8_t> LiteralRunsStream(bool fourBits, uint32_t pixels, uint32_t count) {
    std::vector<uint8_t> stream;
    for (uint32_t k = 0; k < count; ++k) PutLiteral(stream, fourBits, pixels, nullptr, 0);
    return stream;
}
