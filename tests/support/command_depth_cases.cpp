/*
 * Checks that the command gives the same result for a picture whatever depth or run-length form
 * its BMP is stored in. DepthCases pairs each file with the 24-bit colours it stands for, and the
 * one exported function writes the file, runs the command and compares the output with what those
 * colours should give.
 */
#include "tests/support/command_depth_cases.h"

#include <gtest/gtest.h>

#include "tests/support/bmp_fixture.h"

namespace {
struct DepthCase {
    const char* what;
    BmpPicture file;
    RgbImage colours;  // what the file holds, as 24-bit pixels
};

std::vector<DepthCase> DepthCases() {
    // 7 pixels a row: the 8-bit rows are padded. The picture as 24-bit pixels, and the same
    // colours in the other depths; a grey palette; few colours for 4-bit run lengths.
    const RgbImage picture = MakeTestPicture(7, 5);
    // Entry i is the grey with i in all three channels, so a pixel's index is also its level: row
    // 2, column 3 has 40 + 27 = 67, which the palette turns into 0x434343. The highest level in a
    // 7 x 5 picture is 134, so the cast to 8 bits loses nothing.
    std::vector<uint32_t> grey(256);
    std::vector<std::vector<uint32_t>> greyRows;
    RgbImage greyPicture(picture.width, picture.height);
    for (uint32_t i = 0; i < 256; ++i) grey[i] = i * 0x010101;
    for (int32_t r = 0; r < picture.height; ++r) {
        greyRows.emplace_back();
        for (int32_t c = 0; c < picture.width; ++c) {
            const uint8_t level = uint8_t(20 * r + 9 * c);
            greyRows.back().push_back(level);
            greyPicture.At(r, c) = PixelRgb{level, level, level};
        }
    }
    // A 4-bit index reaches only 16 palette entries, so RLE4 gets its own picture and is compared
    // with that one.
    const RgbImage fewColours = FirstRowColours(picture);
    return {
        {"32-bit", PictureInDepth(picture, 32), picture},
        {"8-bit palette", PictureInDepth(picture, 8), picture},
        {"8-bit grey", Picture(8, picture.width, greyRows, grey), greyPicture},
        {"RLE8", PictureInRunLengths(picture, 8), picture},
        {"RLE4", PictureInRunLengths(fewColours, 4), fewColours},
    };
}
}  // namespace

void ExpectEveryDepthRunsLikeItsColours(const CommandRunner& run, const std::string& input, const std::string& output) {
    // Must stay in step with the arguments given to run below. Columns 1 to 4 and rows 1 to 3
    // leave pixels outside the region on all four sides of the 7 x 5 picture.
    const ModelRegion region{1, 1, 4, 3, true, nullptr};
    for (const DepthCase& c : DepthCases()) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(input, MakeBmp(c.file)));
        const CommandOutput ran = run({"--input", input, "--output", output, "--x", "1", "--y", "1", "--width", "4",
                                       "--height", "3"});
        // Checked before the output is read: the cases share one output path, so after a failed
        // run the file there could be the previous depth's.
        ASSERT_EQ(ran.exit, kCommandSucceeded) << ran.err;
        RgbImage written;
        std::string error, first;
        ASSERT_TRUE(ReadBmpFile(output, &written, &error)) << error;
        EXPECT_EQ(CountDifferences(ExpectedCommandOutput(c.colours, BuiltinKind::Invert, region, 0), written, &first),
                  0)
            << first;
    }
}
