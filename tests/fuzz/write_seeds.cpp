// Writes the BMP fixtures the tests build into a folder, as the fuzzer's
// first corpus: every depth and encoding, odd widths, top row first, every header size.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/bmp_fixture.h"

namespace {
using Rows = std::vector<std::vector<uint32_t>>;

// Counts through the picture in reading order from the top row, so the value wraps at levels and
// not at the row's end: 9 wide with 16 levels, row 1 starts at 9 and reaches 0 again at column 7.
// Where the pixels are palette indexes, levels must not exceed the palette's size.
Rows Ramp(int32_t width, int32_t rows, uint32_t levels, uint32_t scale) {
    Rows out(size_t(rows), std::vector<uint32_t>(size_t(width), 0));
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < width; ++c) out[size_t(r)][size_t(c)] = (uint32_t(r * width + c) % levels) * scale;
    return out;
}

// Spreads the entries evenly from black to white in whole-number steps: 4 entries give 0, 85, 170,
// 255 and 3 give 0, 127, 255. A single entry becomes black, which keeps the division from having a
// zero divisor.
std::vector<uint32_t> GreyPalette(uint32_t entries) {
    std::vector<uint32_t> palette;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t level = entries > 1 ? i * 255 / (entries - 1) : 0;
        palette.push_back(level * 0x010101);
    }
    return palette;
}

// These helpers take the picture by value and return the changed copy, so they can be nested
// around Picture() in the table below.
BmpPicture TopRowFirst(BmpPicture picture) {
    picture.storeTopRowFirst = true;
    return picture;
}
// The extra bytes come on top of the 40-byte header: 68 make it 108 and 84 make it 124.
BmpPicture LongInfoHeader(BmpPicture picture, size_t extra) {
    picture.extraInfoHeader.assign(extra, 0x5A);
    return picture;
}
BmpPicture CoreHeader(BmpPicture picture) {
    picture.coreHeader = true;
    return picture;
}
// With extra at 0 the masks follow the 40-byte header; with 68 or 84 MakeBmp puts them into the
// header's own first extra bytes. The assignment replaces an earlier extraInfoHeader, so the
// longer size has to be asked for here and not through LongInfoHeader.
BmpPicture WithMasks(BmpPicture picture, uint32_t compression, std::vector<uint32_t> masks, size_t extra = 0) {
    picture.compression = compression;
    picture.masks = std::move(masks);
    picture.extraInfoHeader.assign(extra, 0);
    return picture;
}
// A run-length picture: runs, literal pixels, a delta, ends of line and of the bitmap.
BmpPicture RunLengths(uint16_t bitCount, int32_t width, int32_t rows, std::vector<uint8_t> stream) {
    // The rows are empty and only give the picture its height, since MakeBmp writes the stream in
    // their place. Indexes in a stream must stay below 16 for 8 bits and below 4 for 4 bits.
    BmpPicture picture = Picture(bitCount, width, Rows(size_t(rows)), GreyPalette(bitCount == 8 ? 16 : 4));
    picture.compression = bitCount == 8 ? 1 : 2;
    picture.stream = std::move(stream);
    return picture;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    // Each name becomes a file name, so two equal names would leave one file. Multiples in 32-bit
    // ramps may wrap: 2 * 0x80332211 is stored as 0x00664422, so the top byte alternates between
    // 0x80 and 0.
    const struct {
        const char* name;
        BmpPicture picture;
    } seeds[] = {
        {"1bit-33x3", Picture(1, 33, Ramp(33, 3, 2, 1), {0x000000, 0xFFFFFF})},
        {"1bit-1x1", Picture(1, 1, Ramp(1, 1, 2, 1), {0x000000, 0xFFFFFF})},
        {"4bit-9x3", Picture(4, 9, Ramp(9, 3, 16, 1), GreyPalette(16))},
        {"4bit-short-table", Picture(4, 5, Ramp(5, 2, 3, 1), GreyPalette(3))},
        {"8bit-5x4", Picture(8, 5, Ramp(5, 4, 256, 13), GreyPalette(256))},
        {"8bit-top-row-first", TopRowFirst(Picture(8, 3, Ramp(3, 3, 4, 1), GreyPalette(4)))},
        {"24bit-5x2", Picture(24, 5, Ramp(5, 2, 7, 0x242424))},
        {"24bit-1x1", Picture(24, 1, {{0xFFFFFF}})},
        {"24bit-top-row-first", TopRowFirst(Picture(24, 3, Ramp(3, 2, 5, 0x333333)))},
        {"24bit-info-108", LongInfoHeader(Picture(24, 2, Ramp(2, 2, 4, 0x404040)), 68)},
        {"24bit-info-124", LongInfoHeader(Picture(24, 3, Ramp(3, 1, 3, 0x555555)), 84)},
        {"8bit-info-124", LongInfoHeader(Picture(8, 2, Ramp(2, 2, 2, 1), GreyPalette(2)), 84)},
        {"2bit-7x2", Picture(2, 7, Ramp(7, 2, 4, 1), GreyPalette(4))},
        {"16bit-555", Picture(16, 3, Ramp(3, 2, 3, 0x1111), {0x808080})},
        {"16bit-565", WithMasks(Picture(16, 5, Ramp(5, 2, 9, 0x1863)), 3, {0xF800, 0x07E0, 0x001F})},
        {"16bit-4444-alpha", WithMasks(Picture(16, 3, Ramp(3, 2, 5, 0x3333)), 6, {0x0F00, 0x00F0, 0x000F, 0xF000})},
        {"16bit-565-info-124", WithMasks(Picture(16, 3, Ramp(3, 2, 9, 0x1863)), 3, {0xF800, 0x07E0, 0x001F, 0}, 84)},
        {"32bit", Picture(32, 2, Ramp(2, 2, 2, 0x10101), {0x204060})},
        {"32bit-argb-info-108",
         WithMasks(Picture(32, 3, Ramp(3, 2, 5, 0x80332211)), 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 68)},
        {"32bit-10bit-masks", WithMasks(Picture(32, 2, Ramp(2, 2, 4, 0x10040100)), 3, {0x3FF00000, 0xFFC00, 0x3FF})},
        {"core-1bit", CoreHeader(Picture(1, 9, Ramp(9, 2, 2, 1), {0x000000, 0xFFFFFF}))},
        {"core-4bit", CoreHeader(Picture(4, 5, Ramp(5, 2, 16, 1), GreyPalette(16)))},
        {"core-8bit", CoreHeader(Picture(8, 3, Ramp(3, 3, 4, 1), GreyPalette(4)))},
        {"core-24bit", CoreHeader(Picture(24, 3, Ramp(3, 2, 5, 0x333333)))},
        {"rle8", RunLengths(8, 6, 4, {3, 1, 3, 2, 0, 0, 0, 4, 5, 6, 7, 8, 0, 2, 1, 1, 2, 9, 0, 0, 6, 15, 0, 1})},
        {"rle8-no-end", RunLengths(8, 5, 3, {5, 3, 0, 0, 0, 3, 1, 2, 3, 0})},
        {"rle4", RunLengths(4, 7, 3, {7, 0x12, 0, 0, 0, 5, 0x12, 0x30, 0x20, 0, 0, 2, 2, 0, 2, 0x33, 0, 1})},
        {"rle8-info-124", LongInfoHeader(RunLengths(8, 4, 2, {4, 1, 0, 0, 2, 2, 0, 1}), 84)},
    };
    for (const auto& seed : seeds) {
        // The folder must exist already, as opening a file for writing does not create it.
        const std::string path = folder + "/" + seed.name + ".bmp";
        // The first failure ends the run with 1, apart from the 2 for wrong usage; seeds written
        // before it stay in the folder.
        if (!WriteBytes(path, MakeBmp(seed.picture))) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
