// The mask built in the mask's size against the plain road (decode every pixel,
// then scale) over random files of every encoding and random mask sizes: the two
// must agree bit for bit, and the build must decode only what the scale takes.
#include "start/bitmap/mask_render.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "testhost/native/native_system_control.h"
#include "start/bitmap/bitmap_layout.h"
#include "testhost/emulator/colour_conversion.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/counting_conversion.h"
#include "tests/support/range_model.h"
#include "tests/support/reference_decoder.h"
#include "tests/support/run_length_streams.h"
#include "tests/support/test_host.h"

namespace {
// One kind of file to draw pictures for. The compression value steers RandomPicture: 1 and 2 also
// get a run-length stream, 2 with two indices to the byte, and the entries with 3 or 6 carry
// channel masks.
struct Format {
    const char* name;
    uint16_t bitCount;
    uint32_t compression;
    std::vector<uint32_t> masks;
    size_t extraHeader;  // bytes past the 40 of the info header
    bool coreHeader;
};

const Format kFormats[] = {
    {"1 bit", 1, 0, {}, 0, false},
    {"2 bits", 2, 0, {}, 0, false},
    {"4 bits, 124-byte header", 4, 0, {}, 84, false},
    {"8 bits, 108-byte header", 8, 0, {}, 68, false},
    {"8 bits, 12-byte header", 8, 0, {}, 0, true},
    {"24 bits", 24, 0, {}, 0, false},
    {"24 bits, 12-byte header", 24, 0, {}, 0, true},
    {"16 bits, 5-5-5", 16, 0, {}, 0, false},
    {"16 bits, 5-6-5", 16, 3, {0xF800, 0x07E0, 0x001F}, 0, false},
    {"16 bits, 4-4-4 and alpha", 16, 6, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0, false},
    {"32 bits", 32, 0, {}, 0, false},
    {"32 bits, 10-10-10 in a 108-byte header", 32, 3, {0x3FF00000, 0x000FFC00, 0x3FF, 0}, 68, false},
    {"8-bit run lengths", 8, 1, {}, 0, false},
    {"4-bit run lengths", 4, 2, {}, 0, false},
};

// A run-length stream of runs, literal pixels, ends of line and deltas, now and then past the row.
// With fewRuns, mostly runs of a few pixels, many side by side, and rows that go on past their end.
// Indices stay below most (among the first entries when 0).
std::vector<uint8_t> RandomStream(std::mt19937& random, bool fourBits, int32_t width, int32_t rows,
                                  bool fewRuns = false, uint32_t most = 0) {
    auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    if (most == 0) most = fourBits ? 16 : 8;
    std::vector<uint8_t> stream;
    for (int32_t r = 0; r < rows; ++r) {
        int32_t column = 0;
        while ((column < width || (fewRuns && below(4) == 0)) && below(fewRuns ? 200 : 12) != 0) {
            const uint32_t kind = fewRuns ? below(20) < 17 ? 0 : 5 + below(5) : below(10);
            if (kind < 5) {
                const uint8_t count = uint8_t(1 + below(fewRuns ? 4 : uint32_t(std::min(width + 3, 255))));
                stream.push_back(count);
                stream.push_back(uint8_t(fourBits ? below(most) << 4 | below(most) : below(most)));
                column += count;
            } else if (kind < 9) {
                const uint8_t count = uint8_t(3 + below(uint32_t(std::min(width + 2, 250))));
                stream.push_back(0);
                stream.push_back(count);
                const size_t bytes = fourBits ? (count + 1) / 2 : count;
                for (size_t i = 0; i < bytes; ++i)
                    stream.push_back(uint8_t(fourBits ? below(most) << 4 | below(most) : below(most)));
                if (bytes % 2) stream.push_back(0);
                column += count;
            } else {
                stream.push_back(0);
                stream.push_back(2);
                stream.push_back(uint8_t(below(4)));
                const uint8_t down = uint8_t(below(3) == 0 ? 1 : 0);
                stream.push_back(down);
                r += down;
            }
        }
        stream.push_back(0);
        stream.push_back(0);
    }
    if (below(3)) {
        stream.push_back(0);
        stream.push_back(1);
    }
    return stream;
}

BmpPicture RandomPicture(std::mt19937& random, const Format& format, bool fewRuns = false) {
    auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    const int32_t width = int32_t(1 + below(below(4) == 0 ? 300 : 40));
    const int32_t rows = int32_t(1 + below(below(4) == 0 ? 200 : 30));
    BmpPicture picture = Picture(format.bitCount, width, {});
    picture.compression = format.compression;
    picture.masks = format.masks;
    picture.extraInfoHeader.assign(format.extraHeader, 0xA5);
    picture.coreHeader = format.coreHeader;
    picture.storeTopRowFirst = !format.coreHeader && format.compression != 1 && format.compression != 2 && below(2);
    if (format.bitCount <= 8) {
        const uint32_t entries = 1u << format.bitCount;
        for (uint32_t i = 0; i < entries; ++i) picture.palette.push_back(random() & 0xFFFFFF);
    }
    picture.rows.assign(size_t(rows), std::vector<uint32_t>(size_t(width)));
    for (auto& row : picture.rows)
        for (uint32_t& pixel : row) {
            if (format.bitCount <= 8)
                pixel = below(1u << format.bitCount);
            else
                pixel = format.bitCount == 24   ? random() & 0xFFFFFF
                        : format.bitCount == 16 ? random() & 0xFFFF
                                                : random();
        }
    if (format.compression == 1 || format.compression == 2)
        picture.stream = RandomStream(random, format.compression == 2, width, rows, fewRuns);
    return picture;
}

// The span only points into the vector, which must outlive it and must not be resized while it is
// in use.
ByteSpan SpanOf(const std::vector<uint8_t>& bytes) { return ByteSpan{bytes.data(), bytes.size()}; }

class MaskRenderTest : public ::testing::Test {
protected:
    // Lifts a refusal that an earlier test may have left in place.
    void SetUp() override { native_system::AllowAllMemory(); }
};

TEST_F(MaskRenderTest, EqualsTheWholePictureDecodedAndScaled) {
    std::mt19937 random(20261218);
    for (const Format& format : kFormats) {
        for (int trial = 0; trial < 25; ++trial) {
            const std::vector<uint8_t> file = MakeBmp(RandomPicture(random, format));
            BitmapLayout layout;
            ASSERT_EQ(ParseBitmap(SpanOf(file), &layout), BitmapRefusal::None) << format.name << ", trial " << trial;
            // Smaller, larger and equal sizes, and the steps' single-precision corners.
            const int32_t width = trial % 5 == 0 ? layout.width : int32_t(1 + random() % 400);
            const int32_t height = trial % 5 == 0 ? layout.rows : int32_t(1 + random() % 300);
            std::vector<PixelYc> mask(size_t(width) * size_t(height), PixelYc{-1, -1, -1});
            ASSERT_TRUE(RenderMask(SpanOf(file), layout, mask.data(), width, height, ConvertRgbArrayToYc));
            EXPECT_TRUE(SamePixels(mask, ReferenceMask(SpanOf(file), width, height, ConvertRgbArrayToYc)))
                << format.name << ", " << layout.width << " x " << layout.rows << " into " << width << " x " << height;
        }
    }
}

// Long lines of runs of a few pixels, which the render passes eight at a time, up to and past the row's
// end, into masks narrower and wider than the picture.
TEST_F(MaskRenderTest, RunsOfAFewPixelsSideBySideEqualThePlainDecode) {
    std::mt19937 random(20270103);
    for (const bool fourBits : {false, true}) {
        const Format& format = kFormats[fourBits ? 13 : 12];
        ASSERT_EQ(format.compression, fourBits ? 2 : 1);
        for (int trial = 0; trial < 60; ++trial) {
            const std::vector<uint8_t> file = MakeBmp(RandomPicture(random, format, true));
            BitmapLayout layout;
            ASSERT_EQ(ParseBitmap(SpanOf(file), &layout), BitmapRefusal::None) << format.name << ", trial " << trial;
            const int32_t width = int32_t(1 + random() % (trial % 3 ? 20 : 400)), height = int32_t(1 + random() % 50);
            std::vector<PixelYc> mask(size_t(width) * size_t(height), PixelYc{-1, -1, -1});
            ASSERT_TRUE(RenderMask(SpanOf(file), layout, mask.data(), width, height, ConvertRgbArrayToYc));
            EXPECT_TRUE(SamePixels(mask, ReferenceMask(SpanOf(file), width, height, ConvertRgbArrayToYc)))
                << format.name << ", " << layout.width << " x " << layout.rows << " into " << width << " x " << height;
        }
    }
}

// Literal or repeated runs of one length, which the render passes many at a time, broken by every other
// command, in rows that end before, inside and past them, into masks that take few or many of their pixels.
TEST_F(MaskRenderTest, RunsOfOneShapeEqualThePlainDecode) {
    std::mt19937 random(20270105);
    for (const bool fourBits : {false, true}) {
        const Format& format = kFormats[fourBits ? 13 : 12];
        ASSERT_EQ(format.compression, fourBits ? 2 : 1);
        for (int trial = 0; trial < 150; ++trial) {
            auto below = [&](uint32_t n) { return uint32_t(random() % n); };
            const int32_t width = int32_t(below(4) ? 1 + below(600) : 1 + below(5000));
            BmpPicture picture = Picture(format.bitCount, width, {});
            picture.compression = format.compression;
            picture.rows.assign(1 + below(8), std::vector<uint32_t>(size_t(width)));
            for (uint32_t i = 0; i < (1u << format.bitCount); ++i) picture.palette.push_back(random() & 0xFFFFFF);
            picture.stream = SameShapeStream(random, fourBits, width, fourBits ? 15 : 255);
            const std::vector<uint8_t> file = MakeBmp(picture);
            BitmapLayout layout;
            ASSERT_EQ(ParseBitmap(SpanOf(file), &layout), BitmapRefusal::None) << format.name << ", trial " << trial;
            const int32_t maskWidth = int32_t(1 + below(trial % 3 ? 40 : 700)), height = int32_t(1 + below(12));
            std::vector<PixelYc> mask(size_t(maskWidth) * size_t(height), PixelYc{-1, -1, -1});
            ASSERT_TRUE(RenderMask(SpanOf(file), layout, mask.data(), maskWidth, height, ConvertRgbArrayToYc));
            EXPECT_TRUE(SamePixels(mask, ReferenceMask(SpanOf(file), maskWidth, height, ConvertRgbArrayToYc)))
                << format.name << ", " << layout.width << " x " << layout.rows << " into " << maskWidth << " x "
                << height << ", trial " << trial;
        }
    }
}

// Bytes at random behind valid headers: whatever the layout accepts, both roads read the same way.
TEST_F(MaskRenderTest, RandomBytesThatPassTheLayoutAgreeToo) {
    std::mt19937 random(7);
    int accepted = 0;
    for (const Format& format : kFormats) {
        for (int trial = 0; trial < 40; ++trial) {
            std::vector<uint8_t> bytes = MakeBmp(RandomPicture(random, format));
            const size_t offBits = ReadLittle32(bytes.data() + 10);
            for (size_t i = offBits; i < bytes.size(); ++i)
                if (random() % 4 == 0) bytes[i] = uint8_t(random());
            if (random() % 3 == 0) bytes.resize(offBits + (bytes.size() - offBits) * (random() % 100) / 100);
            BitmapLayout layout;
            if (ParseBitmap(SpanOf(bytes), &layout) != BitmapRefusal::None) continue;
            ++accepted;
            const int32_t width = int32_t(1 + random() % 200), height = int32_t(1 + random() % 200);
            std::vector<PixelYc> mask(size_t(width) * size_t(height));
            ASSERT_TRUE(RenderMask(SpanOf(bytes), layout, mask.data(), width, height, ConvertRgbArrayToYc));
            EXPECT_TRUE(SamePixels(mask, ReferenceMask(SpanOf(bytes), width, height, ConvertRgbArrayToYc)))
                << format.name << ", trial " << trial;
        }
    }
    EXPECT_GT(accepted, 200);  // most run-length streams stay valid, and every cut of them
}

// A colour table cut short has the index check walk the stream at load, and the layout then holds the
// places where rows begin; the render starts each taken row from the nearest one. Over random streams of
// many rows (more than there are places for, now and then), cut short now and then, and masks narrower,
// wider and taller than the picture, the mask is the one the render gives without them and the plain decode.
TEST_F(MaskRenderTest, RowsBegunAtTheLoadsWaypointsEqualThePlainDecode) {
    std::mt19937 random(20270103);
    auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    uint64_t waypoints = 0;
    for (const bool fourBits : {false, true}) {
        const Format& format = kFormats[fourBits ? 13 : 12];
        for (int trial = 0; trial < 120; ++trial) {
            const int32_t width = int32_t(1 + below(below(3) ? 40 : 400));
            const int32_t rows = int32_t(1 + below(trial % 4 ? 300 : 6000));
            const uint32_t highest = below(fourBits ? 15 : 64);  // the table's last entry lies in the file
            BmpPicture picture = Picture(format.bitCount, width, {});
            picture.compression = format.compression;
            picture.rows.assign(size_t(rows), std::vector<uint32_t>(size_t(width)));
            picture.stream = trial % 3 ? RandomStream(random, fourBits, width, rows, trial % 2, highest + 1)
                                       : SameShapeStream(random, fourBits, width, highest);
            if (below(4) == 0) picture.stream.resize(below(uint32_t(picture.stream.size()) + 1));
            std::vector<uint8_t> file = MakeBmp(picture);
            // The info header runs on to the file's end, where a table of highest + 1 or more entries lies. A
            // stream without an end of bitmap reads on into it: its bytes name no index past highest.
            PokeLittle32(file, 14, uint32_t(file.size() - 14));
            const uint32_t entries = highest + 1 + below((1u << format.bitCount) - 1 - highest);
            for (uint32_t i = 0; i < 4 * entries; ++i) file.push_back(uint8_t(i % 4 == 3 ? 0 : below(highest + 1)));
            BitmapLayout layout;
            ASSERT_EQ(ParseBitmap(SpanOf(file), &layout), BitmapRefusal::None) << format.name << ", trial " << trial;
            waypoints += layout.waypoints.count;
            BitmapLayout plain = layout;
            plain.waypoints.count = 0;
            const int32_t maskWidth = int32_t(1 + below(uint32_t(2 * width))), height = int32_t(1 + below(trial % 5 ? 40 : uint32_t(2 * rows)));
            std::vector<PixelYc> mask(size_t(maskWidth) * size_t(height), PixelYc{-1, -1, -1});
            std::vector<PixelYc> walked(mask.size(), PixelYc{-2, -2, -2});
            ASSERT_TRUE(RenderMask(SpanOf(file), layout, mask.data(), maskWidth, height, ConvertRgbArrayToYc));
            ASSERT_TRUE(RenderMask(SpanOf(file), plain, walked.data(), maskWidth, height, ConvertRgbArrayToYc));
            const std::string what = std::string(format.name) + ", " + std::to_string(width) + " x " +
                                     std::to_string(rows) + " into " + std::to_string(maskWidth) + " x " +
                                     std::to_string(height) + ", trial " + std::to_string(trial);
            EXPECT_TRUE(SamePixels(mask, walked)) << what;
            EXPECT_TRUE(SamePixels(mask, ReferenceMask(SpanOf(file), maskWidth, height, ConvertRgbArrayToYc))) << what;
        }
    }
    EXPECT_GT(waypoints, 20000u);  // the streams' rows begin at many of them
}

TEST_F(MaskRenderTest, DecodesEachTakenRowOnceInOneCall) {
    // 300 x 200 at 24 and 16 bits into 40 x 30: 30 distinct rows of 40 pixels; into 600 x 400 every row
    // and column is taken twice but converted once.
    struct Case {
        uint16_t bitCount;
        int32_t width, height;
        int64_t calls, pixels;
    };
    const Case cases[] = {
        {24, 40, 30, 30, 30 * 40}, {16, 40, 30, 30, 30 * 40}, {24, 600, 400, 200, 200 * 300}, {32, 1, 1, 1, 1}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> file = MakeBmp(
            Picture(c.bitCount, 300, std::vector<std::vector<uint32_t>>(200, std::vector<uint32_t>(300, 0x123456))));
        BitmapLayout layout;
        ASSERT_EQ(ParseBitmap(SpanOf(file), &layout), BitmapRefusal::None);
        std::vector<PixelYc> mask(size_t(c.width) * size_t(c.height));
        gConversionCount = {};
        ASSERT_TRUE(RenderMask(SpanOf(file), layout, mask.data(), c.width, c.height, CountingRgbToYc));
        EXPECT_EQ(gConversionCount.calls, c.calls) << c.bitCount << " bits into " << c.width << " x " << c.height;
        EXPECT_EQ(gConversionCount.pixels, c.pixels) << c.bitCount << " bits into " << c.width << " x " << c.height;
    }
}

TEST_F(MaskRenderTest, NoWorkingRowsLeaveTheMaskUntouched) {
    const std::vector<uint8_t> file = MakeBmp(Picture(24, 2, {{0xFFFFFF, 0}}));
    BitmapLayout layout;
    ASSERT_EQ(ParseBitmap(SpanOf(file), &layout), BitmapRefusal::None);
    std::vector<PixelYc> mask(4, PixelYc{-1, -1, -1});
    native_system::RefuseMemory(kNativeTemporaryMemory, 0);
    EXPECT_FALSE(RenderMask(SpanOf(file), layout, mask.data(), 2, 2, ConvertRgbArrayToYc));
    native_system::AllowAllMemory();
    for (const PixelYc& pixel : mask) EXPECT_EQ(pixel.y, -1);
    // A mask of no pixels needs no working rows.
    native_system::RefuseMemory(kNativeTemporaryMemory, 0);
    EXPECT_TRUE(RenderMask(SpanOf(file), layout, mask.data(), 0, 2, ConvertRgbArrayToYc));
    native_system::AllowAllMemory();
    EXPECT_EQ(native_system::LiveBlocks(kNativeTemporaryMemory), 0u);  // nothing left of the refused build
}
}  // namespace
