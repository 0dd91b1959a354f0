// Writes the BMP fixtures the tests build into a folder, as the fuzzer's
// first corpus: every depth, odd widths, top row first, longer info headers.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/bmp_fixture.h"

namespace {
using Rows = std::vector<std::vector<uint32_t>>;

Rows Ramp(int32_t width, int32_t rows, uint32_t levels, uint32_t scale) {
    Rows out(size_t(rows), std::vector<uint32_t>(size_t(width), 0));
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < width; ++c) out[size_t(r)][size_t(c)] = (uint32_t(r * width + c) % levels) * scale;
    return out;
}

std::vector<uint32_t> GreyPalette(uint32_t entries) {
    std::vector<uint32_t> palette;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t level = entries > 1 ? i * 255 / (entries - 1) : 0;
        palette.push_back(level * 0x010101);
    }
    return palette;
}

BmpPicture TopRowFirst(BmpPicture picture) {
    picture.storeTopRowFirst = true;
    return picture;
}
BmpPicture LongInfoHeader(BmpPicture picture, size_t extra) {
    picture.extraInfoHeader.assign(extra, 0x5A);
    return picture;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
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
        {"16bit-entry-0", Picture(16, 3, Ramp(3, 2, 3, 0x1111), {0x808080})},
        {"32bit-entry-0", Picture(32, 2, Ramp(2, 2, 2, 0x10101), {0x204060})},
    };
    for (const auto& seed : seeds) {
        const std::string path = folder + "/" + seed.name + ".bmp";
        if (!WriteBytes(path, MakeBmp(seed.picture))) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
