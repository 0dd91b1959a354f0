// Decoding a held BMP file into PixelYc at every depth and encoding, and scaling it to the region.
#include "start/bitmap/bitmap_layout.h"

#include <gtest/gtest.h>

#include "testhost/native/native_system_control.h"
#include "start/bitmap/nearest_scaler.h"
#include "tests/support/mask_model.h"
#include "start/bitmap/mask_render.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/test_host.h"

namespace {
// Keeps red, green and blue as they are, so that expectations read as colours.
int32_t HOST_CALL KeepRgb(PixelYc* destination, const PixelRgb* source, int32_t count) {
    for (int32_t i = 0; i < count; ++i) destination[i] = PixelYc{source[i].r, source[i].g, source[i].b};
    return count;
}

uint32_t ColourOf(const PixelYc& pixel) {
    return uint32_t(pixel.y) << 16 | uint32_t(pixel.cb) << 8 | uint32_t(pixel.cr);
}

TEST(BitmapRowStride, FollowsTheDepthAndRoundsUpToFourBytes) {
    struct Case {
        uint32_t bitCount, width;
        uint64_t stride;
    };
    const Case cases[] = {{24, 5, 16}, {1, 33, 8}, {4, 9, 8},  {1, 32, 4}, {4, 8, 4},  {8, 5, 8}, {8, 4, 4},
                          {16, 3, 8},  {32, 1, 4}, {2, 10, 4}, {2, 17, 8}, {0, 10, 0}, {7, 10, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(BitmapRowStride(c.bitCount, c.width), c.stride) << c.bitCount << " bits, " << c.width << " wide";
}

ByteSpan SpanOf(const std::vector<uint8_t>& bytes) { return ByteSpan{bytes.data(), bytes.size()}; }

class MaskDecoderTest : public ::testing::Test {
protected:
    void SetUp() override { native_system::AllowAllMemory(); }
    // The decoded image, top row first, as 0xRRGGBB per pixel; nothing when the file is refused.
    std::vector<std::vector<uint32_t>> Decode(const std::vector<uint8_t>& bytes) {
        BitmapLayout layout;
        if (ParseBitmap(SpanOf(bytes), &layout) != BitmapRefusal::None)
            return {};
        // At the picture's own size the scale takes every pixel once.
        std::vector<PixelYc> image(size_t(layout.width) * layout.rows);
        EXPECT_TRUE(RenderMask(SpanOf(bytes), layout, image.data(), layout.width, layout.rows, KeepRgb));
        std::vector<std::vector<uint32_t>> rows(size_t(layout.rows));
        for (int32_t r = 0; r < layout.rows; ++r)
            for (int32_t c = 0; c < layout.width; ++c) rows[r].push_back(ColourOf(image[size_t(r) * layout.width + c]));
        return rows;
    }
};

// Colour-table indices replaced by their colours.
std::vector<std::vector<uint32_t>> ColoursOf(std::vector<std::vector<uint32_t>> rows,
                                             const std::vector<uint32_t>& palette) {
    for (auto& row : rows)
        for (uint32_t& pixel : row) pixel = palette[pixel];
    return rows;
}

const std::vector<uint32_t> kGreys = {0x000000, 0xFFFFFF, 0x808080, 0x102030};

TEST_F(MaskDecoderTest, EveryDepthGivesTheColoursOfItsRowsTopRowFirst) {
    BmpPicture topDown = Picture(8, 2, {{1, 2}, {3, 0}}, kGreys);
    topDown.storeTopRowFirst = true;
    BmpPicture sixteen = Picture(16, 3, {{0x1234, 0xFFFF, 0}, {7, 7, 7}}, {0x0A0B0C});
    BmpPicture thirtyTwo = Picture(32, 2, {{0xFFFFFFFF, 1}}, {0x445566});
    BmpPicture twoBits = Picture(2, 4, {{1, 2, 3, 1}}, kGreys);
    // A longer info header: the colour table follows it, whatever lies at file byte 54.
    BmpPicture longHeader = Picture(8, 2, {{0, 1}}, kGreys);
    longHeader.extraInfoHeader.assign(68, 0);
    longHeader.extraInfoHeader[0] = 0x33, longHeader.extraInfoHeader[1] = 0x22, longHeader.extraInfoHeader[2] = 0x11;
    BmpPicture longestHeader = Picture(4, 3, {{3, 2, 1}}, kGreys);
    longestHeader.extraInfoHeader.assign(84, 0x77);
    BmpPicture core8 = Picture(8, 3, {{2, 0, 1}, {1, 1, 3}}, kGreys);
    core8.coreHeader = true;
    BmpPicture core24 = Picture(24, 2, {{0x010203, 0xA0B0C0}});
    core24.coreHeader = true;
    // 5-6-5 masks behind a 40-byte header; 6-bit green 1 is 255 / 63 rounded.
    BmpPicture rgb565 = Picture(16, 4, {{0xF800, 0x07E0, 0x0020, 0x001F}});
    rgb565.compression = 3, rgb565.masks = {0xF800, 0x07E0, 0x001F};
    // The masks inside a 108-byte header; the alpha byte is not looked at.
    BmpPicture argb = Picture(32, 2, {{0x80123456, 0x00FEDCBA}});
    argb.compression = 3, argb.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    argb.extraInfoHeader.assign(68, 0);
    // 10 bits a channel: 512 of 1023 is 127.6.
    BmpPicture tenBits = Picture(32, 2, {{0x3FF00000, 512u << 10 | 1}});
    tenBits.compression = 3, tenBits.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
    // Four masks behind a 40-byte header, alpha first in the pixel.
    BmpPicture alphaFields = Picture(16, 2, {{0xF0F0, 0x0A05}});
    alphaFields.compression = 6, alphaFields.masks = {0x0F00, 0x00F0, 0x000F, 0xF000};
    // Run lengths, bottom row first: a run and a repeat, an end of line, a delta of one right and one down,
    // three literal pixels padded to a 16-bit boundary, the end. The row the delta skips stays entry 0.
    BmpPicture rle8 = Picture(8, 4, {{0, 3, 2, 1}, {0, 0, 0, 0}, {1, 1, 1, 2}}, kGreys);
    rle8.compression = 1;
    rle8.stream = {3, 1, 1, 2, 0, 0, 0, 2, 1, 1, 0, 3, 3, 2, 1, 0, 0, 1};
    // Nibbles alternate in a repeat; three literal nibbles take two bytes.
    BmpPicture rle4 = Picture(4, 5, {{3, 0, 1, 2, 2}, {1, 2, 1, 2, 1}}, kGreys);
    rle4.compression = 2;
    rle4.stream = {5, 0x12, 0, 0, 0, 3, 0x30, 0x10, 2, 0x22, 0, 1};

    // Pixel 0 is bit 7 of byte 0, pixel 8 bit 7 of byte 1; 33 pixels make rows of 8 bytes.
    std::vector<std::vector<uint32_t>> oneBit(2, std::vector<uint32_t>(33, 0));
    oneBit[0][0] = oneBit[0][8] = oneBit[0][32] = 1;
    oneBit[1][1] = oneBit[1][31] = 1;

    struct Case {
        const char* name;
        BmpPicture picture;
        std::vector<std::vector<uint32_t>> expected;
    };
    {
        // The picture's top row is the file's last: bytes 70 to 77 behind 54 + 8 bytes of colour table.
        const std::vector<uint8_t> bytes = MakeBmp(Picture(1, 33, oneBit, {0x000000, 0xFFFFFF}));
        ASSERT_EQ(bytes.size(), 62u + 2 * 8);
        EXPECT_EQ(bytes[70], 0x80);
        EXPECT_EQ(bytes[71], 0x80);
        EXPECT_EQ(bytes[74], 0x80);
    }
    const Case cases[] = {
        {"1 bit, 33 wide", Picture(1, 33, oneBit, {0x000000, 0xFFFFFF}), ColoursOf(oneBit, {0x000000, 0xFFFFFF})},
        // Odd width: the last pixel is the high nibble of the row's last byte; 9 pixels make rows of 8 bytes.
        {"4 bits, 9 wide",
         Picture(4, 9, {{1, 2, 3, 0, 0, 0, 0, 0, 3}, {0, 0, 0, 0, 0, 0, 0, 0, 2}}, kGreys),
         {{0xFFFFFF, 0x808080, 0x102030, 0, 0, 0, 0, 0, 0x102030}, {0, 0, 0, 0, 0, 0, 0, 0, 0x808080}}},
        {"4 bits, 3 wide", Picture(4, 3, {{3, 2, 1}}, kGreys), {{0x102030, 0x808080, 0xFFFFFF}}},
        {"8 bits",
         Picture(8, 3, {{3, 1, 0}, {2, 2, 1}}, kGreys),
         {{0x102030, 0xFFFFFF, 0}, {0x808080, 0x808080, 0xFFFFFF}}},
        // 5 pixels of 3 bytes make rows of 16 bytes.
        {"24 bits, 5 wide",
         Picture(
             24, 5,
             {{0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F}, {0x111111, 0x222222, 0x333333, 0x444444, 0x555555}}),
         {{0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F}, {0x111111, 0x222222, 0x333333, 0x444444, 0x555555}}},
        {"16 bits, 5-5-5", sixteen, {{0x218CA5, 0xFFFFFF, 0}, {0x3A, 0x3A, 0x3A}}},
        {"32 bits, the fourth byte not read", thirtyTwo, {{0xFFFFFF, 0x000001}}},
        {"2 bits", twoBits, {{0xFFFFFF, 0x808080, 0x102030, 0xFFFFFF}}},
        {"info header of 108 bytes", longHeader, {{0, 0xFFFFFF}}},
        {"info header of 124 bytes, 4 bits", longestHeader, {{0x102030, 0x808080, 0xFFFFFF}}},
        {"12-byte header, 8 bits", core8, ColoursOf(core8.rows, kGreys)},
        {"12-byte header, 24 bits", core24, {{0x010203, 0xA0B0C0}}},
        {"16 bits, 5-6-5 masks", rgb565, {{0xFF0000, 0x00FF00, 0x000400, 0x0000FF}}},
        {"32 bits, masks in the header", argb, {{0x123456, 0xFEDCBA}}},
        {"32 bits, 10-bit masks", tenBits, {{0xFF0000, 0x008000}}},
        {"16 bits, four masks", alphaFields, {{0x00FF00, 0xAA0055}}},
        {"8-bit run lengths", rle8, ColoursOf(rle8.rows, kGreys)},
        {"4-bit run lengths", rle4, ColoursOf(rle4.rows, kGreys)},
        {"stored top row first", topDown, {{0xFFFFFF, 0x808080}, {0x102030, 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(MakeBmp(c.picture)), c.expected) << c.name;
}

// The plug-in's scaler and the tests' model scaler, which the reference decoder uses, follow one rule.
TEST(NearestScaling, TakesTheSourceColumnsAndRowsOfTheSummedSteps) {
    struct Case {
        int32_t from, to;
        std::vector<std::pair<int32_t, int32_t>> taken;  // mask index, source index
    };
    const Case cases[] = {
        {4, 8, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 3}}},
        {10, 4, {{0, 0}, {1, 2}, {2, 5}, {3, 7}}},
        // The single-precision step of 0.7 lies below 0.7: exact fractions would give 7 and 21.
        {70, 100, {{10, 6}, {30, 20}, {99, 69}}},
        {3, 3, {{0, 0}, {1, 1}, {2, 2}}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> indices(size_t(c.to), -1);
        NearestSourceIndices(c.from, c.to, indices.data());
        // The model along the columns: a one-row image whose pixel holds its column.
        std::vector<PixelYc> row(size_t(c.from));
        for (int32_t i = 0; i < c.from; ++i) row[size_t(i)] = PixelYc{int16_t(i), int16_t(i + 1), int16_t(i + 2)};
        std::vector<PixelYc> wide(size_t(c.to), PixelYc{-1, -1, -1});
        ModelScaleInto(row.data(), c.from, 1, wide.data(), c.to, 1);
        // Along the rows: a one-column image, the same numbers.
        std::vector<PixelYc> tall(size_t(c.to), PixelYc{-1, -1, -1});
        ModelScaleInto(row.data(), 1, c.from, tall.data(), 1, c.to);
        for (auto [maskIndex, sourceIndex] : c.taken) {
            EXPECT_EQ(indices[size_t(maskIndex)], sourceIndex) << c.from << " to " << c.to << ", index " << maskIndex;
            EXPECT_EQ(wide[size_t(maskIndex)].y, sourceIndex) << c.from << " to " << c.to << ", column " << maskIndex;
            EXPECT_EQ(wide[size_t(maskIndex)].cr, sourceIndex + 2) << "all three components";
            EXPECT_EQ(tall[size_t(maskIndex)].y, sourceIndex) << c.from << " to " << c.to << ", row " << maskIndex;
        }
    }
}

TEST(NearestScaling, ASizeOfZeroWritesNothing) {
    int32_t indices[2] = {-1, -1};
    NearestSourceIndices(2, 0, indices);
    NearestSourceIndices(0, 2, indices);
    EXPECT_EQ(indices[0], -1);
    EXPECT_EQ(indices[1], -1);
    const PixelYc image[2] = {{1, 1, 1}, {2, 2, 2}};
    PixelYc mask[2] = {{-1, -1, -1}, {-1, -1, -1}};
    ModelScaleInto(image, 2, 1, mask, 0, 2);
    ModelScaleInto(image, 2, 1, mask, 2, 0);
    EXPECT_EQ(mask[0].y, -1);
    EXPECT_EQ(mask[1].y, -1);
}

TEST_F(MaskDecoderTest, ScalesRowsAndColumnsTogether) {
    // 2 x 2 to 4 x 3: columns 0, 0, 1, 1; rows 0, 0, 1 (step 2/3 summed: 0, 0.67, 1.33).
    const std::vector<uint8_t> bytes = MakeBmp(Picture(24, 2, {{0x000000, 0x000001}, {0x00000A, 0x00000B}}));
    BitmapLayout layout;
    ASSERT_EQ(ParseBitmap(SpanOf(bytes), &layout), BitmapRefusal::None);
    std::vector<PixelYc> mask(12);
    ASSERT_TRUE(RenderMask(SpanOf(bytes), layout, mask.data(), 4, 3, KeepRgb));
    const PixelYc image[4] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 10}, {0, 0, 11}};
    std::vector<PixelYc> model(12);
    ModelScaleInto(image, 2, 2, model.data(), 4, 3);
    const int16_t expected[12] = {0, 0, 1, 1, 0, 0, 1, 1, 10, 10, 11, 11};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(mask[size_t(i)].cr, expected[i]) << "element " << i;
        EXPECT_EQ(model[size_t(i)].cr, expected[i]) << "model, element " << i;
    }
}
}  // namespace

namespace {
TEST_F(MaskDecoderTest, TheColourTableFollowsTheHeaderAndItsMasks) {
    auto with = [](BmpPicture picture, size_t extra, uint32_t compression, std::vector<uint32_t> masks, bool core) {
        picture.extraInfoHeader.assign(extra, 0);
        picture.compression = compression;
        picture.masks = std::move(masks);
        picture.coreHeader = core;
        return picture;
    };
    struct Case {
        const char* name;
        BmpPicture picture;
        uint64_t tableOffset;
        uint32_t entrySize, entries;
    };
    const Case cases[] = {
        {"40 bytes, 2 entries used of 256", with(Picture(8, 2, {{0, 1}}, {0, 0xFFFFFF}), 0, 0, {}, false), 54, 4, 2},
        {"108 bytes", with(Picture(1, 2, {{0, 1}}, {0, 0xFFFFFF}), 68, 0, {}, false), 122, 4, 2},
        {"124 bytes, 4 bits", with(Picture(4, 2, {{0, 1}}, {0, 0xFFFFFF}), 84, 0, {}, false), 138, 4, 2},
        {"12 bytes: no count, 3-byte entries", with(Picture(8, 2, {{0, 1}}, {0, 0xFFFFFF}), 0, 0, {}, true), 26, 3,
         256},
        {"40 bytes and three masks", with(Picture(16, 1, {{0}}), 0, 3, {0xF800, 0x07E0, 0x001F}, false), 66, 4, 0},
        {"40 bytes and four masks", with(Picture(16, 1, {{0}}), 0, 6, {0xF00, 0xF0, 0xF, 0xF000}, false), 70, 4, 0},
        {"124 bytes holding the masks", with(Picture(16, 1, {{0}}), 84, 3, {0xF800, 0x07E0, 0x001F, 0}, false), 138,
         4, 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = MakeBmp(c.picture);
        BitmapLayout layout;
        ASSERT_EQ(ParseBitmap(SpanOf(bytes), &layout), BitmapRefusal::None) << c.name;
        EXPECT_EQ(layout.tableOffset, c.tableOffset) << c.name;
        EXPECT_EQ(layout.tableEntrySize, c.entrySize) << c.name;
        EXPECT_EQ(layout.tableEntries, c.entries) << c.name;
    }
}
}  // namespace
