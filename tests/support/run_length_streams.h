// Run-length streams of commands of one shape side by side, the reader's fast
// paths' costliest and most tempting input, broken by every other command.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

// Mostly literal runs of one length (or now and then repeated runs of one length), their pixels up to
// highest and their padding (the byte, the unused nibble of an odd run at 4 bits) set at random; between
// them ends of line, deltas, an end of bitmap, literal runs of other lengths and repeated runs, rows filled
// up to, short of and past width. The stream is cut short anywhere now and then.
std::vector<uint8_t> SameShapeStream(std::mt19937& random, bool fourBits, int32_t width, uint32_t highest);

// count literal runs of pixels each, every pixel, padding bit and command byte 0 but for the command's count.
std::vector<uint8_t> LiteralRunsStream(bool fourBits, uint32_t pixels, uint32_t count);
