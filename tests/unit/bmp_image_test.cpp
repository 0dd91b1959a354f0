// The host's own BMP reading and writing, and the step to and from host frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testhost/emulator/bmp_image.h"
#include "testhost/emulator/colour_conversion.h"
#include "tests/support/temporary_folder.h"

namespace {
RgbImage Numbered(int32_t width, int32_t height) {
    RgbImage image(width, height);
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c)
            image.At(r, c) = PixelRgb{uint8_t(c), uint8_t(r), uint8_t(100 + r * width + c)};
    return image;
}

bool SameImage(const RgbImage& a, const RgbImage& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        if (a.pixels[i].b != b.pixels[i].b || a.pixels[i].g != b.pixels[i].g || a.pixels[i].r != b.pixels[i].r)
            return false;
    return true;
}

uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

TEST(BmpImage, RoundTripPadsEveryRowToWholeWords) {
    struct Case {
        int32_t width, height, rowBytes;
    };
    // 3 bytes a pixel, rounded up to a multiple of 4.
    const Case cases[] = {{1, 1, 4}, {2, 3, 8}, {3, 2, 12}, {4, 1, 12}, {5, 3, 16}, {7, 2, 24}, {33, 4, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const RgbImage image = Numbered(c.width, c.height);
        const std::vector<uint8_t> bytes = EncodeBmp(image);
        ASSERT_EQ(bytes.size(), size_t(54 + c.rowBytes * c.height));
        EXPECT_EQ(U32(bytes, 2), bytes.size());
        EXPECT_EQ(U32(bytes, 10), 54u);
        EXPECT_EQ(int32_t(U32(bytes, 22)), c.height) << "stored bottom-up";
        for (int32_t row = 0; row < c.height; ++row)
            for (int32_t pad = 3 * c.width; pad < c.rowBytes; ++pad)
                EXPECT_EQ(bytes[size_t(54 + row * c.rowBytes + pad)], 0) << "padding of file row " << row;
        RgbImage decoded;
        std::string error;
        ASSERT_TRUE(DecodeBmp(bytes, &decoded, &error)) << error;
        EXPECT_TRUE(SameImage(image, decoded));
    }
}

TEST(BmpImage, FileRowsRunBottomUpInBlueGreenRedOrder) {
    RgbImage image(1, 2);
    image.At(0, 0) = PixelRgb{1, 2, 3};  // top
    image.At(1, 0) = PixelRgb{4, 5, 6};  // bottom
    const std::vector<uint8_t> bytes = EncodeBmp(image);
    const std::vector<uint8_t> firstRow(bytes.begin() + 54, bytes.begin() + 57);
    const std::vector<uint8_t> secondRow(bytes.begin() + 58, bytes.begin() + 61);
    EXPECT_EQ(firstRow, (std::vector<uint8_t>{4, 5, 6}));
    EXPECT_EQ(secondRow, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(BmpImage, ReadsTopDownFiles) {
    const RgbImage image = Numbered(5, 3);
    std::vector<uint8_t> bytes = EncodeBmp(image);
    // Put the rows in picture order and mark the height negative.
    const size_t rowBytes = 16;
    std::vector<uint8_t> flipped(bytes.begin(), bytes.begin() + 54);
    for (int row = 2; row >= 0; --row)
        flipped.insert(flipped.end(), bytes.begin() + 54 + row * rowBytes, bytes.begin() + 54 + (row + 1) * rowBytes);
    PutU32(flipped, 22, uint32_t(-3));
    RgbImage decoded;
    std::string error;
    ASSERT_TRUE(DecodeBmp(flipped, &decoded, &error)) << error;
    EXPECT_TRUE(SameImage(image, decoded));
}

TEST(BmpImage, ReadsALastRowWithoutItsPadding) {
    const RgbImage image = Numbered(5, 2);
    std::vector<uint8_t> bytes = EncodeBmp(image);
    bytes.resize(bytes.size() - 1);
    RgbImage decoded;
    std::string error;
    ASSERT_TRUE(DecodeBmp(bytes, &decoded, &error)) << error;
    EXPECT_TRUE(SameImage(image, decoded));
}

TEST(BmpImage, RefusesWhatItCannotRead) {
    const std::vector<uint8_t> good = EncodeBmp(Numbered(3, 2));
    struct Case {
        const char* what;
        size_t at;         // byte to change, or the new size when shortening
        uint32_t value;
        bool shorten;
    };
    const Case cases[] = {
        {"no BM", 0, 'X', false},
        {"8 bits per pixel", 28, 8, false},
        {"compressed", 30, 1, false},
        {"width 0", 18, 0, false},
        {"negative width", 18, uint32_t(-3), false},
        {"height 0", 22, 0, false},
        {"most negative height", 22, 0x80000000u, false},
        {"huge width", 18, 40000, false},
        {"core header", 14, 12, false},
        {"pixels inside the headers", 10, 40, false},
        {"pixels past the end", 10, 200, false},
        {"rows cut short", 54 + 12 + 8, 0, true},
        {"headers cut short", 30, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        if (c.shorten) {
            bytes.resize(c.at);
        } else if (c.at == 0) {
            bytes[0] = uint8_t(c.value);
        } else {
            PutU32(bytes, c.at, c.value);
        }
        RgbImage untouched = Numbered(1, 1);
        std::string error;
        EXPECT_FALSE(DecodeBmp(bytes, &untouched, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(untouched.width, 1);
        EXPECT_EQ(untouched.height, 1);
    }
}

TEST(BmpImage, FilesRoundTripAndMissingFilesAreReported) {
    const std::string folder = MakeTemporaryFolder("bmp-image");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/picture.bmp";
    const RgbImage image = Numbered(7, 3);
    std::string error;
    ASSERT_TRUE(WriteBmpFile(path, image, &error)) << error;
    RgbImage read;
    ASSERT_TRUE(ReadBmpFile(path, &read, &error)) << error;
    EXPECT_TRUE(SameImage(image, read));

    EXPECT_FALSE(ReadBmpFile(folder + "/missing.bmp", &read, &error));
    EXPECT_NE(error.find("missing.bmp"), std::string::npos) << error;
    EXPECT_FALSE(WriteBmpFile(folder + "/no/such/folder.bmp", image, &error));
    EXPECT_FALSE(WriteBmpFile(path, RgbImage(), &error)) << "an empty picture is no BMP";
    std::filesystem::remove_all(folder);
}

TEST(BmpImage, FramesHoldThePictureInTheHostsColours) {
    RgbImage image(3, 2);
    image.At(0, 0) = PixelRgb{0, 0, 0};
    image.At(0, 1) = PixelRgb{255, 255, 255};
    image.At(0, 2) = PixelRgb{0, 0, 255};
    image.At(1, 0) = PixelRgb{10, 200, 30};
    image.At(1, 1) = PixelRgb{128, 128, 128};
    image.At(1, 2) = PixelRgb{255, 0, 0};
    const HostFrame frame = FrameFromImage(image, 4);
    EXPECT_EQ(frame.info.width, 3);
    EXPECT_EQ(frame.info.height, 2);
    EXPECT_EQ(frame.info.maxWidth, 7);
    EXPECT_EQ(frame.info.maxHeight, 2);
    EXPECT_EQ(frame.At(0, 0).y, 0);
    EXPECT_EQ(frame.At(0, 1).y, 4096);
    EXPECT_EQ(frame.At(0, 1).cb, 0);
    for (int32_t r = 0; r < 2; ++r) {
        for (int32_t c = 0; c < 3; ++c) {
            const PixelYc expected = RgbToYc(image.At(r, c));
            EXPECT_EQ(frame.At(r, c).y, expected.y);
            EXPECT_EQ(frame.At(r, c).cb, expected.cb);
            EXPECT_EQ(frame.At(r, c).cr, expected.cr);
        }
        for (int32_t c = 3; c < 7; ++c) EXPECT_EQ(frame.At(r, c).y, 0) << "the stride's extra columns stay black";
    }
    // These colours survive the trip through the host's conversions exactly.
    EXPECT_TRUE(SameImage(ImageFromFrame(frame), image));
}
}  // namespace
