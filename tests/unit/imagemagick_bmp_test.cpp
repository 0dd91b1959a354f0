// Files that a real tool writes: ImageMagick's BMP writer at every header size,
// depth and compression it offers, each file decoded by us and by ImageMagick and
// compared pixel for pixel. ImageMagick is a dependency of the tests: a missing
// `convert` fails here, it does not skip.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testhost/native/native_system_control.h"
#include "start/bitmap/bitmap_layout.h"
#include "start/bitmap/mask_render.h"
#include "testhost/emulator/colour_conversion.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_host.h"

namespace {
constexpr int32_t kWidth = 37, kRows = 23;  // an odd width, so rows are padded

// Keeps red, green and blue as they are, to compare colours before the host's conversion.
int32_t HOST_CALL KeepRgb(PixelYc* destination, const PixelRgb* source, int32_t count) {
    for (int32_t i = 0; i < count; ++i) destination[i] = PixelYc{source[i].r, source[i].g, source[i].b};
    return count;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// Colours that change along both axes, a few flat areas and pure black and white.
std::string SourcePicture() {
    std::string ppm = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kRows) + "\n255\n";
    for (int32_t r = 0; r < kRows; ++r)
        for (int32_t c = 0; c < kWidth; ++c) {
            const bool flat = c < 6;
            ppm += char(flat ? (r < 12 ? 0 : 255) : c * 7);
            ppm += char(flat ? (r < 12 ? 0 : 255) : r * 11);
            ppm += char(flat ? (r < 12 ? 0 : 255) : (c * r) & 255);
        }
    return ppm;
}

struct WrittenFile {
    const char* name;
    const char* options;  // between the source and the output file
    const char* format;   // the output's coder prefix
    uint32_t infoSize;    // what the file must be, so that the case covers what it says
    uint16_t bitCount;
    uint32_t compression;
    int channelBits[3];  // red, green, blue as the file stores them
};

// A channel of fewer than 8 bits, as ImageMagick gives it (its top bits hold the stored value v), rounded
// to 8 bits the way we read it: v * 255 / (2^bits - 1).
int Widened(int theirs, int bits) {
    if (bits >= 8) return theirs;
    const int most = (1 << bits) - 1;
    const int v = theirs >> (8 - bits);
    return (v * 510 + most) / (2 * most);
}

const WrittenFile kFiles[] = {
    {"default, 24 bits", "", "", 124, 24, 0, {8, 8, 8}},
    {"BMP3, 24 bits", "", "BMP3:", 40, 24, 0, {8, 8, 8}},
    {"BMP2, 24 bits", "", "BMP2:", 12, 24, 0, {8, 8, 8}},
    {"bilevel", "-type bilevel", "", 108, 1, 0, {8, 8, 8}},
    {"bilevel, BMP3", "-type bilevel", "BMP3:", 40, 1, 0, {8, 8, 8}},
    {"bilevel, BMP2", "-type bilevel", "BMP2:", 12, 1, 0, {8, 8, 8}},
    {"palette, run lengths by default", "-type palette", "", 124, 8, 1, {8, 8, 8}},
    {"palette, RLE asked for", "-type palette -compress RLE", "", 124, 8, 1, {8, 8, 8}},
    {"palette, uncompressed", "-type palette -compress none", "", 124, 8, 0, {8, 8, 8}},
    {"palette, BMP3 run lengths", "-type palette -compress RLE", "BMP3:", 40, 8, 1, {8, 8, 8}},
    {"palette, BMP2", "-type palette", "BMP2:", 12, 8, 0, {8, 8, 8}},
    {"16 colours", "-colors 16", "", 124, 4, 0, {8, 8, 8}},
    {"16 colours, BMP2", "-colors 16", "BMP2:", 12, 4, 0, {8, 8, 8}},
    {"16 colours, RLE asked for", "-colors 16 -compress RLE", "", 124, 8, 1, {8, 8, 8}},
    {"grayscale", "-colorspace gray -type grayscale", "", 108, 24, 0, {8, 8, 8}},
    {"RGB565", "-define bmp:subtype=RGB565", "", 124, 16, 3, {5, 6, 5}},
    {"RGB555", "-define bmp:subtype=RGB555", "", 124, 16, 3, {5, 5, 5}},
    {"32 bits with alpha", "-alpha set -channel A -evaluate set 40% +channel", "", 124, 32, 3, {8, 8, 8}},
    {"ARGB8888", "-alpha set -define bmp:subtype=ARGB8888", "", 124, 32, 3, {8, 8, 8}},
    {"ARGB1555", "-alpha set -define bmp:subtype=ARGB1555", "", 124, 16, 3, {5, 5, 5}},
    {"ARGB4444", "-alpha set -define bmp:subtype=ARGB4444", "", 124, 16, 3, {4, 4, 4}},
};

class ImageMagickBmpTest : public ::testing::Test {
protected:
    void SetUp() override {
        native_system::AllowAllMemory();
        folder = MakeTemporaryFolder("imagemagick");
        ASSERT_FALSE(folder.empty());
        ASSERT_EQ(std::system("convert -version > /dev/null 2>&1"), 0)
            << "ImageMagick's convert is needed (scripts/install-dependencies.sh installs it)";
        std::ofstream(folder + "/source.ppm", std::ios::binary) << SourcePicture();
    }
    int Run(const std::string& command) { return std::system((command + " 2>&1").c_str()); }
    std::string folder;
};

TEST_F(ImageMagickBmpTest, EveryFileItWritesDecodesAsItDecodesIt) {
    for (const WrittenFile& written : kFiles) {
        SCOPED_TRACE(written.name);
        const std::string bmp = folder + "/written.bmp", rgb = folder + "/written.rgb";
        ASSERT_EQ(Run("convert '" + folder + "/source.ppm' " + written.options + " '" + written.format + bmp + "'"), 0);
        ASSERT_EQ(Run("convert '" + bmp + "' -depth 8 'rgb:" + rgb + "'"), 0);
        const std::vector<uint8_t> imageMagick = ReadAll(rgb);
        ASSERT_EQ(imageMagick.size(), size_t(kWidth) * kRows * 3);

        const std::vector<uint8_t> bytes = ReadAll(bmp);
        const ByteSpan file{bytes.data(), bytes.size()};
        ASSERT_GE(bytes.size(), 34u);
        ASSERT_EQ(ReadLittle16(bytes.data()), 0x4D42);  // "BM"
        BitmapLayout layout;
        ASSERT_EQ(ParseBitmap(file, &layout), BitmapRefusal::None);
        EXPECT_EQ(ReadLittle32(bytes.data() + 14), written.infoSize);
        EXPECT_EQ(layout.bitCount, written.bitCount);
        if (written.infoSize > 12) EXPECT_EQ(ReadLittle32(bytes.data() + 30), written.compression);
        ASSERT_EQ(layout.width, kWidth);
        ASSERT_EQ(layout.rows, kRows);

        std::vector<PixelYc> colours(size_t(kWidth) * kRows), mask(colours.size());
        ASSERT_TRUE(RenderMask(file, layout, colours.data(), kWidth, kRows, KeepRgb));
        ASSERT_TRUE(RenderMask(file, layout, mask.data(), kWidth, kRows, ConvertRgbArrayToYc));
        int mismatches = 0;
        for (size_t i = 0; i < colours.size() && mismatches < 5; ++i) {
            const int theirs[3] = {imageMagick[3 * i], imageMagick[3 * i + 1], imageMagick[3 * i + 2]};
            const int ours[3] = {colours[i].y, colours[i].cb, colours[i].cr};
            int expected[3];
            for (int k = 0; k < 3; ++k) expected[k] = Widened(theirs[k], written.channelBits[k]);
            // The mask is the host's conversion of that colour.
            const PixelYc converted =
                RgbToYc(PixelRgb{uint8_t(expected[2]), uint8_t(expected[1]), uint8_t(expected[0])});
            const bool same = ours[0] == expected[0] && ours[1] == expected[1] && ours[2] == expected[2] &&
                              mask[i].y == converted.y && mask[i].cb == converted.cb && mask[i].cr == converted.cr;
            if (!same) {
                ++mismatches;
                ADD_FAILURE() << "pixel " << i % kWidth << ", " << i / kWidth << ": ours " << ours[0] << " " << ours[1]
                              << " " << ours[2] << ", ImageMagick's " << theirs[0] << " " << theirs[1] << " "
                              << theirs[2];
            }
        }
    }
}
}  // namespace
