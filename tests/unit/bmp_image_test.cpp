// The host's own BMP reading and writing, and the step to and from host frames.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "testhost/emulator/colour_conversion.h"
#include "testhost/tools/bmp_image.h"
#include "tests/support/bmp_fixture.h"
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
        {"8 bits per pixel, no room for the palette", 28, 8, false},
        {"16 bits per pixel", 28, 16, false},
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

// Two rows of three colours (0xRRGGBB), and how each depth a user's file may have stores them.
TEST(BmpImage, ReadsThePictureDepthsUsersHave) {
    const uint32_t top[] = {0x000000, 0xFFFFFF, 0x808080}, bottom[] = {0x404040, 0xC0C0C0, 0x101010};
    const uint32_t colour[] = {0xFF0000, 0x00FF00, 0x0000FF}, mixed[] = {0x123456, 0xABCDEF, 0x7F007F};
    const uint32_t blackWhite[] = {0x000000, 0xFFFFFF, 0x000000}, whiteBlack[] = {0xFFFFFF, 0x000000, 0xFFFFFF};
    struct Case {
        const char* what;
        const uint32_t* rows[2];
        BmpPicture picture;
    };
    std::vector<uint32_t> grey(256);
    for (uint32_t i = 0; i < 256; ++i) grey[i] = i * 0x010101;
    auto bitfields = [](std::vector<std::vector<uint32_t>> rows, std::vector<uint32_t> masks) {
        BmpPicture picture = Picture(32, 3, std::move(rows));
        picture.compression = 3;
        picture.masks = std::move(masks);
        return picture;
    };
    const Case cases[] = {
        {"8-bit grey", {top, bottom}, Picture(8, 3, {{0x00, 0xFF, 0x80}, {0x40, 0xC0, 0x10}}, grey)},
        {"8-bit palette", {colour, top}, Picture(8, 3, {{2, 1, 0}, {3, 4, 5}},
                                                 {0x0000FF, 0x00FF00, 0xFF0000, 0x000000, 0xFFFFFF, 0x808080})},
        {"4-bit palette", {colour, colour}, Picture(4, 3, {{0, 1, 2}, {0, 1, 2}}, {0xFF0000, 0x00FF00, 0x0000FF})},
        {"1-bit", {blackWhite, whiteBlack}, Picture(1, 3, {{0, 1, 0}, {1, 0, 1}}, {0x000000, 0xFFFFFF})},
        {"32-bit", {mixed, colour}, Picture(32, 3, {{0xFF123456, 0x00ABCDEF, 0x7F7F007F}, {0xFF0000, 0xFF00, 0xFF}})},
        {"32-bit, masks in RGBA order", {mixed, colour},
         bitfields({{0x12345600, 0xABCDEF00, 0x7F007FFF}, {0xFF000000, 0xFF0000, 0xFF00}},
                   {0xFF000000, 0x00FF0000, 0x0000FF00})},
        {"32-bit, 10 bits a channel", {top, top},
         bitfields({{0, 0x3FFFFFFF, 0x20080200}, {0, 0x3FFFFFFF, 0x20080200}}, {0x3FF00000, 0x000FFC00, 0x000003FF})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RgbImage decoded;
        std::string error;
        ASSERT_TRUE(DecodeBmp(MakeBmp(c.picture), &decoded, &error)) << error;
        ASSERT_EQ(decoded.width, 3);
        ASSERT_EQ(decoded.height, 2);
        for (int32_t r = 0; r < 2; ++r) {
            for (int32_t col = 0; col < 3; ++col) {
                const uint32_t want = c.rows[r][col];
                const PixelRgb& got = decoded.At(r, col);
                EXPECT_EQ(uint32_t(got.r) << 16 | uint32_t(got.g) << 8 | got.b, want)
                    << "row " << r << " column " << col;
            }
        }
    }
    // An index past the colours the file lists names no colour.
    RgbImage untouched;
    std::string error;
    EXPECT_FALSE(DecodeBmp(MakeBmp(Picture(8, 2, {{0, 5}}, {0x000000, 0xFFFFFF})), &untouched, &error));
    EXPECT_NE(error.find("colour index 5 past the palette of 2"), std::string::npos) << error;
}

// What the system says when it cannot open a file, as strerror words it.
std::string Reason(int error) { return std::strerror(error); }

TEST(BmpImage, WhatIsNoPictureFileEndsAtOnceWithTheReason) {
    const std::string folder = MakeTemporaryFolder("bmp-image-inputs");
    ASSERT_FALSE(folder.empty());
    const std::string fifo = folder + "/fifo.bmp", empty = folder + "/empty.bmp", locked = folder + "/locked.bmp";
    const std::string announcing = folder + "/announcing.bmp", good = folder + "/good.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(WriteBytes(empty, {}));
    std::vector<uint8_t> header = EncodeBmp(Numbered(2, 2));
    PokeLittle32(header, 18, 1000);  // 1000 x 1000 pixels announced in 70 bytes
    PokeLittle32(header, 22, 1000);
    ASSERT_TRUE(WriteBytes(announcing, header));
    ASSERT_TRUE(WriteBytes(good, EncodeBmp(Numbered(2, 2))));
    ASSERT_TRUE(WriteBytes(locked, EncodeBmp(Numbered(2, 2))));
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    // With privileges that ignore permissions (root) the locked file still opens.
    const bool permissionsApply = access(locked.c_str(), R_OK) != 0;
    struct Case {
        std::string path, said;
        bool applies;
    };
    const Case cases[] = {
        {folder, folder + " is a folder, not a BMP file", true},
        {fifo, fifo + " is a device or a FIFO, not a BMP file", true},
        {"/dev/zero", "/dev/zero is a device or a FIFO, not a BMP file", true},
        {empty, empty + ": too short for a BMP file", true},
        {announcing, announcing + ": file of 70 bytes is too short for 1000 x 1000 pixels", true},
        {folder + "/missing.bmp", "cannot open " + folder + "/missing.bmp: " + Reason(ENOENT), true},
        {good + "/inside.bmp", "cannot open " + good + "/inside.bmp: " + Reason(ENOTDIR), true},
        {locked, "cannot open " + locked + ": " + Reason(EACCES), permissionsApply},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (!c.applies) continue;
        RgbImage image;
        std::string error;
        EXPECT_FALSE(ReadBmpFile(c.path, &image, &error));
        EXPECT_EQ(error, c.said);
    }
    if (!permissionsApply) std::printf("note: permissions do not apply to this user; the locked file was not tried\n");

    // Writing: the system's reason follows the path.
    const std::string readOnly = folder + "/read-only";
    ASSERT_EQ(mkdir(readOnly.c_str(), 0500), 0);
    const Case writes[] = {
        {folder + "/no/such/out.bmp", "cannot create " + folder + "/no/such/out.bmp: " + Reason(ENOENT), true},
        {folder, "cannot create " + folder + ": " + Reason(EISDIR), true},
        {readOnly + "/out.bmp", "cannot create " + readOnly + "/out.bmp: " + Reason(EACCES), permissionsApply},
    };
    for (const Case& c : writes) {
        SCOPED_TRACE(c.path);
        if (!c.applies) continue;
        std::string error;
        EXPECT_FALSE(WriteBmpFile(c.path, Numbered(2, 2), &error));
        EXPECT_EQ(error, c.said);
    }
    chmod(locked.c_str(), 0600);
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
