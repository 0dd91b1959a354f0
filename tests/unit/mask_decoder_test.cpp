// Decoding a held BMP file into PixelYc at every depth, and scaling it to the region.
#include "start/mask_decoder.h"

#include <gtest/gtest.h>

#include "platform/native/native_system_control.h"
#include "start/bitmap_file.h"
#include "start/mask_scaler.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/temporary_folder.h"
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
    const Case cases[] = {{24, 5, 16}, {1, 33, 8}, {4, 9, 8},  {1, 32, 4}, {4, 8, 4}, {8, 5, 8},
                          {8, 4, 4},   {16, 3, 8}, {32, 1, 4}, {2, 10, 0}, {0, 10, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(BitmapRowStride(c.bitCount, c.width), c.stride) << c.bitCount << " bits, " << c.width << " wide";
}

class MaskDecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        native_system::AllowAllMemory();
        folder = MakeTemporaryFolder("mask-decoder");
        ASSERT_FALSE(folder.empty());
    }
    // The decoded image, top row first, as 0xRRGGBB per pixel.
    std::vector<std::vector<uint32_t>> Decode(const std::vector<uint8_t>& bytes) {
        const std::string path = folder + "/picture.bmp";
        EXPECT_TRUE(WriteBytes(path, bytes));
        BitmapFile file;
        BitmapLayout layout;
        if (file.Load(path.c_str()) != 1 || !ReadBitmapLayout(file, &layout)) return {};
        std::vector<PixelYc> image(size_t(layout.width) * layout.rows);
        DecodeBitmap(file, layout, image.data(), KeepRgb);
        std::vector<std::vector<uint32_t>> rows(size_t(layout.rows));
        for (int32_t r = 0; r < layout.rows; ++r)
            for (int32_t c = 0; c < layout.width; ++c) rows[r].push_back(ColourOf(image[size_t(r) * layout.width + c]));
        return rows;
    }
    std::string folder;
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
    BmpPicture twoBits = Picture(2, 4, {{1, 2, 3, 1}}, {0x010203, 0xFFFFFF});
    // A longer info header: the colours still come from file byte 54, inside that header.
    BmpPicture longHeader = Picture(8, 2, {{0, 1}}, kGreys);
    longHeader.extraInfoHeader.assign(68, 0);
    longHeader.extraInfoHeader[0] = 0x33, longHeader.extraInfoHeader[1] = 0x22, longHeader.extraInfoHeader[2] = 0x11;
    longHeader.extraInfoHeader[4] = 0x66, longHeader.extraInfoHeader[5] = 0x55, longHeader.extraInfoHeader[6] = 0x44;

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
        {"16 bits: entry 0 everywhere", sixteen, {{0x0A0B0C, 0x0A0B0C, 0x0A0B0C}, {0x0A0B0C, 0x0A0B0C, 0x0A0B0C}}},
        {"32 bits: entry 0 everywhere", thirtyTwo, {{0x445566, 0x445566}}},
        {"2 bits: entry 0 everywhere", twoBits, {{0x010203, 0x010203, 0x010203, 0x010203}}},
        {"info header of 108 bytes", longHeader, {{0x112233, 0x445566}}},
        {"stored top row first", topDown, {{0xFFFFFF, 0x808080}, {0x102030, 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(MakeBmp(c.picture)), c.expected) << c.name;
}

TEST(ScaleNearest, TakesTheSourceColumnsAndRowsOfTheSummedSteps) {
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
        // Along the columns: a one-row image whose pixel holds its column.
        std::vector<PixelYc> row(size_t(c.from));
        for (int32_t i = 0; i < c.from; ++i) row[size_t(i)] = PixelYc{int16_t(i), int16_t(i + 1), int16_t(i + 2)};
        std::vector<PixelYc> wide(size_t(c.to), PixelYc{-1, -1, -1});
        ScaleNearest(row.data(), c.from, 1, wide.data(), c.to, 1);
        // Along the rows: a one-column image, the same numbers.
        std::vector<PixelYc> tall(size_t(c.to), PixelYc{-1, -1, -1});
        ScaleNearest(row.data(), 1, c.from, tall.data(), 1, c.to);
        for (auto [maskIndex, sourceIndex] : c.taken) {
            EXPECT_EQ(wide[size_t(maskIndex)].y, sourceIndex) << c.from << " to " << c.to << ", column " << maskIndex;
            EXPECT_EQ(wide[size_t(maskIndex)].cr, sourceIndex + 2) << "all three components";
            EXPECT_EQ(tall[size_t(maskIndex)].y, sourceIndex) << c.from << " to " << c.to << ", row " << maskIndex;
        }
    }
}

TEST(ScaleNearest, ASizeOfZeroWritesNothing) {
    const PixelYc image[2] = {{1, 1, 1}, {2, 2, 2}};
    PixelYc mask[2] = {{-1, -1, -1}, {-1, -1, -1}};
    ScaleNearest(image, 2, 1, mask, 0, 2);
    ScaleNearest(image, 2, 1, mask, 2, 0);
    EXPECT_EQ(mask[0].y, -1);
    EXPECT_EQ(mask[1].y, -1);
}

TEST(ScaleNearest, ScalesRowsAndColumnsTogether) {
    // 2 x 2 to 4 x 3: columns 0, 0, 1, 1; rows 0, 0, 1 (step 2/3 summed: 0, 0.67, 1.33).
    const PixelYc image[4] = {{0, 0, 0}, {1, 0, 0}, {10, 0, 0}, {11, 0, 0}};
    std::vector<PixelYc> mask(12);
    ScaleNearest(image, 2, 2, mask.data(), 4, 3);
    const int16_t expected[12] = {0, 0, 1, 1, 0, 0, 1, 1, 10, 10, 11, 11};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(mask[size_t(i)].y, expected[i]) << "element " << i;
}
}  // namespace
