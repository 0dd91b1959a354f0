// The host's own BMP reading and writing, and the step to and from host frames.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>

#include "testhost/native/native_system_control.h"
#include "start/bitmap/bitmap_layout.h"
#include "start/bitmap/mask_render.h"
#include "testhost/emulator/colour_conversion.h"
#include "testhost/tools/bmp_image.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/temporary_folder.h"

namespace {
// Blue holds the column and green the row, so a swapped, mirrored or shifted pixel shows up in a
// comparison. Red counts on from 100 in reading order and is cut to a byte, so in the 100 x 100
// picture it wraps, while column and row still tell every pixel apart.
RgbImage Numbered(int32_t width, int32_t height) {
    RgbImage image(width, height);
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c)
            image.At(r, c) = PixelRgb{uint8_t(c), uint8_t(r), uint8_t(100 + r * width + c)};
    return image;
}

// The sizes are compared first, so the loop over a's pixels can index b's as well. Two pictures
// with equally many pixels but another shape, such as 2 x 3 and 3 x 2, count as different.
bool SameImage(const RgbImage& a, const RgbImage& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        if (a.pixels[i].b != b.pixels[i].b || a.pixels[i].g != b.pixels[i].g || a.pixels[i].r != b.pixels[i].r)
            return false;
    return true;
}

// Reads four bytes, lowest first, the byte order of BMP headers. The top byte is widened to
// unsigned before its shift, because a value of 0x80 or more would otherwise reach the sign bit of
// an int. The caller must make sure that at + 3 is inside the vector.
uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}
// Writes four bytes, lowest first, whatever the width of the field. At offset 28, where the bit
// count takes two bytes, it also sets the low half of the compression field to 0, which is what an
// uncompressed file has there already.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

TEST(BmpImage, RoundTripPadsEveryRowToWholeWords) {
    struct Case {
        int32_t width, height, rowBytes;
    };
    // 3 bytes a pixel, rounded up to a multiple of 4.
    const Case cases[] = {{1, 1, 4}, {2, 3, 8}, {3, 2, 12}, {4, 1, 12}, {5, 3, 16}, {7, 2, 24}, {33, 4, 100}};
    // Worked through for 5 x 3: 15 bytes of pixels a row round up to 16, so the file takes 54 + 3
    // * 16 = 102 bytes. Widths 1 to 5 cover every padding length: 1, 2, 3, 0 and 1 bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const RgbImage image = Numbered(c.width, c.height);
        const std::vector<uint8_t> bytes = EncodeBmp(image);
        // 54 is the 14-byte file header plus the 40-byte info header. This has to stop the test on
        // failure, since the checks below index the bytes by the expected size.
        ASSERT_EQ(bytes.size(), size_t(54 + c.rowBytes * c.height));
        EXPECT_EQ(U32(bytes, 2), bytes.size());
        EXPECT_EQ(U32(bytes, 10), 54u);
        // In a BMP header a positive height means that the bottom row comes first; a negative one
        // means top row first.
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
    // A row one pixel wide is 3 bytes of colour and 1 of padding, so the first file row fills
    // bytes 54 to 57 and the second starts at 58.
    const std::vector<uint8_t> firstRow(bytes.begin() + 54, bytes.begin() + 57);
    const std::vector<uint8_t> secondRow(bytes.begin() + 58, bytes.begin() + 61);
    // The bottom pixel comes first in the file. Its bytes are in the order in which PixelRgb is
    // initialised, which is blue, green, red.
    EXPECT_EQ(firstRow, (std::vector<uint8_t>{4, 5, 6}));
    EXPECT_EQ(secondRow, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(BmpImage, ReadsTopDownFiles) {
    const RgbImage image = Numbered(5, 3);
    std::vector<uint8_t> bytes = EncodeBmp(image);
    // Put the rows in picture order and mark the height negative.
    const size_t rowBytes = 16;
    // The 54 header bytes are kept as they are. The loop then appends the file's rows from last to
    // first, because the encoder put the picture's top row last: row 2 of the file becomes row 0.
    std::vector<uint8_t> flipped(bytes.begin(), bytes.begin() + 54);
    for (int row = 2; row >= 0; --row)
        flipped.insert(flipped.end(), bytes.begin() + 54 + row * rowBytes, bytes.begin() + 54 + (row + 1) * rowBytes);
    // The cast gives the two's complement pattern of -3, which is how the header's signed height
    // field says three rows, top row first.
    PutU32(flipped, 22, uint32_t(-3));
    RgbImage decoded;
    std::string error;
    ASSERT_TRUE(DecodeBmp(flipped, &decoded, &error)) << error;
    EXPECT_TRUE(SameImage(image, decoded));
}

TEST(BmpImage, ReadsALastRowWithoutItsPadding) {
    const RgbImage image = Numbered(5, 2);
    std::vector<uint8_t> bytes = EncodeBmp(image);
    // A row of five pixels is 15 bytes and one of padding, so the byte dropped here, leaving 85 of
    // 86, belongs to no pixel. Losing one more would cut into the picture's top row.
    bytes.resize(bytes.size() - 1);
    RgbImage decoded;
    std::string error;
    ASSERT_TRUE(DecodeBmp(bytes, &decoded, &error)) << error;
    EXPECT_TRUE(SameImage(image, decoded));
}

TEST(BmpImage, RefusesWhatItCannotRead) {
    // The starting file has rows of 9 bytes padded to 12, so it is 54 + 2 * 12 = 78 bytes long.
    // The offsets and sizes in the table are chosen against that length.
    const std::vector<uint8_t> good = EncodeBmp(Numbered(3, 2));
    struct Case {
        const char* what;
        size_t at;         // byte to change, or the new size when shortening
        uint32_t value;
        bool shorten;
    };
    // Each entry spoils one thing in a readable file. Cutting to 74 bytes leaves the second row 8
    // of the 9 bytes its pixels need, unlike a row that only lacks padding. The height 0x80000000
    // has no positive counterpart in 32 bits, so it cannot simply be negated to get a row count.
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
            // Only the first byte changes here. PutU32 would also overwrite the M and the start of
            // the file size, and the case would no longer be about the signature alone.
            bytes[0] = uint8_t(c.value);
        } else {
            PutU32(bytes, c.at, c.value);
        }
        // The output starts as a 1 x 1 picture, so the size checks below show that a refused file
        // does not resize the caller's image.
        RgbImage untouched = Numbered(1, 1);
        std::string error;
        EXPECT_FALSE(DecodeBmp(bytes, &untouched, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(untouched.width, 1);
        EXPECT_EQ(untouched.height, 1);
    }
}

// Another kind of picture under a BMP name is named for what it is; a BMP, or bytes of no known
// kind, are named by none.
TEST(BmpImage, OtherPicturesAreNamedForWhatTheyAre) {
    struct Case {
        std::string bytes;
        const char* kind;
    };
    // Entries with zero bytes inside give their length, since a string built from a bare literal
    // ends at the first zero. A WebP needs both its marks: the RIFX entry lacks the first and the
    // WAVE entry the second, so neither is named.
    const Case cases[] = {
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16), "PNG"},
        {"\xFF\xD8\xFF\xE0", "JPEG"},
        {"GIF89a", "GIF"},
        {std::string("II*\0", 4), "TIFF"},
        {std::string("MM\0*", 4), "TIFF"},
        {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "WebP"},
        {std::string("RIFX\x10\0\0\0WEBPVP8 ", 16), ""},
        {std::string("\0\0\1\0\1\0", 6), "ICO"},
        {"%PDF-1.7", "PDF"},
        {"P6\n4 4\n255\n", "PNM (P6)"},
        {"P7\n", ""},
        {"BM", ""},
        {"\x89PN", ""},  // cut short
        {std::string("RIFF\x10\0\0\0WAVEfmt ", 16), ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(PictureKindOf(bytes.data(), bytes.size()), c.kind);
        // Bytes of no known kind have no such message to compare, so those cases end after the
        // kind check.
        if (*c.kind == '\0') continue;
        RgbImage untouched;
        std::string error;
        EXPECT_FALSE(DecodeBmp(bytes, &untouched, &error));
        EXPECT_EQ(error, std::string("not a BMP file: it holds a ") + c.kind +
                             " picture under a BMP name; open it in a picture editor and save it as BMP (24 bits) to "
                             "use it here");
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

    // The message has to contain the file's name, so that a user who passed several pictures can
    // tell which one failed.
    EXPECT_FALSE(ReadBmpFile(folder + "/missing.bmp", &read, &error));
    EXPECT_NE(error.find("missing.bmp"), std::string::npos) << error;
    EXPECT_FALSE(WriteBmpFile(folder + "/no/such/folder.bmp", image, &error));
    EXPECT_FALSE(WriteBmpFile(path, RgbImage(), &error)) << "an empty picture is no BMP";
    std::filesystem::remove_all(folder);
}

// Two rows of three colours (0xRRGGBB), and how each depth a user's file may have stores them.
TEST(BmpImage, ReadsThePictureDepthsUsersHave) {
    // Rows are written as 0xRRGGBB and listed top first, for the expected colours as well as for
    // the stored values in the cases below.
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
    // Compression 3 means that the masks say which bits of a pixel hold red, green and blue, in
    // that order.
    auto bitfields = [](std::vector<std::vector<uint32_t>> rows, std::vector<uint32_t> masks) {
        BmpPicture picture = Picture(32, 3, std::move(rows));
        picture.compression = 3;
        picture.masks = std::move(masks);
        return picture;
    };
    // The plain 32-bit case puts 0xFF, 0x00 and 0x7F in the top byte, and none of them may affect
    // the colour. In the 10-bit case 0x20080200 holds 0x200 in each channel; scaled from a range
    // of 0x3FF to 0xFF that becomes 0x80, the grey in the top row.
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
                // Joins the three channels back into 0xRRGGBB, so that a failure prints both
                // colours in the notation of the table.
                EXPECT_EQ(uint32_t(got.r) << 16 | uint32_t(got.g) << 8 | got.b, want)
                    << "row " << r << " column " << col;
            }
        }
    }
    // An index past the colours the file lists names no colour.
    RgbImage untouched;
    std::string error;
    // One row of two pixels with indices 0 and 5 and a palette of two colours: the first pixel is
    // fine, the second has to refuse the whole file.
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
    // Nobody writes to this FIFO, so a plain blocking open for reading would wait forever. The
    // reader has to recognise it before that, or the test hangs instead of failing.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(WriteBytes(empty, {}));
    // A 2 x 2 picture has rows of 8 bytes, so the file is 54 + 16 = 70 bytes, the length the
    // expected message quotes.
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
    // /dev/zero never ends, so reading it to the end would never finish. The path good/inside.bmp
    // uses a plain file as if it were a folder, which the system reports as ENOTDIR rather than
    // ENOENT.
    const Case cases[] = {
        {folder, folder + " is a folder, not a BMP file", true},
        {fifo, fifo + " is a device or a FIFO, not a BMP file", true},
        {"/dev/zero", "/dev/zero is a device or a FIFO, not a BMP file", true},
        {empty, empty + ": the file is empty, not a BMP file", true},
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

    // Writing: the system's reason follows the path; a folder is named as such, as under wine.
    const std::string readOnly = folder + "/read-only", lockedOutput = folder + "/locked-output.bmp";
    // Mode 0500 lets the owner list and enter the folder but not create files in it.
    ASSERT_EQ(mkdir(readOnly.c_str(), 0500), 0);
    ASSERT_TRUE(WriteBytes(lockedOutput, EncodeBmp(Numbered(2, 2))));
    ASSERT_EQ(chmod(lockedOutput.c_str(), 0400), 0);
    // The wording depends on what is at the path: a file that does not exist yet cannot be
    // created, while an existing file or folder cannot be written.
    const Case writes[] = {
        {folder + "/no/such/out.bmp", "cannot create " + folder + "/no/such/out.bmp: " + Reason(ENOENT), true},
        {folder, "cannot write " + folder + ": it is a folder; give the name of a file to write in it", true},
        {readOnly + "/out.bmp", "cannot create " + readOnly + "/out.bmp: " + Reason(EACCES), permissionsApply},
        {lockedOutput, "cannot write " + lockedOutput + ": " + Reason(EACCES), permissionsApply},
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

TEST(BmpImage, CompressionsItDoesNotReadAreNamed) {
    struct Case {
        const char* what;
        uint16_t bitCount;
        uint32_t compression;
        bool topRowFirst;
        const char* said;
    };
    // The bit count and the compression have to fit together: RLE8 goes with 8 bits and RLE4 with
    // 4. The last case has a valid pair and is refused for its row order alone.
    const Case cases[] = {
        {"RLE8 at 24 bits", 24, 1, false, "RLE8 needs 8 bits a pixel, not 24"},
        {"RLE4 at 8 bits", 8, 2, false, "RLE4 needs 4 bits a pixel, not 8"},
        {"bit fields at 24 bits", 24, 3, false, "bit fields at 24 bits a pixel are not read"},
        {"a JPEG inside", 24, 4, false, "BMP files holding a JPEG picture are not read"},
        {"a PNG inside", 24, 5, false, "BMP files holding a PNG picture are not read"},
        {"an unknown compression", 8, 9, false, "compression 9 is not read"},
        {"run lengths stored top row first", 8, 1, true,
         "a negative height: run-length pictures are stored bottom row first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Pictures of up to 8 bits a pixel store indices and need a palette, here two colours; at
        // 24 bits the pixels are colours themselves and the list stays empty.
        BmpPicture picture = Picture(c.bitCount, 2, {{0, 0}, {0, 0}}, c.bitCount <= 8 ? std::vector<uint32_t>{0, 1}
                                                                                        : std::vector<uint32_t>{});
        picture.compression = c.compression;
        picture.storeTopRowFirst = c.topRowFirst;
        // The pair 0, 1 is the end mark, so this is a complete stream that sets no pixel, and the
        // refusal cannot come from damaged run lengths.
        if (c.compression == 1 || c.compression == 2) picture.stream = {0, 1};
        RgbImage untouched = Numbered(1, 1);
        std::string error;
        EXPECT_FALSE(DecodeBmp(MakeBmp(picture), &untouched, &error));
        // Finding the text at position 0 means that the message starts with it; what follows may
        // vary.
        EXPECT_EQ(error.find(c.said), 0u) << error;
        EXPECT_EQ(untouched.width, 1);
    }
}

// A run-length file of width x rows whose colour i is the grey 16 * i, and the colour indices it shows.
BmpPicture RunLengthPicture(uint16_t bitCount, int32_t width, int32_t rows, std::vector<uint8_t> stream) {
    std::vector<uint32_t> palette;
    for (uint32_t i = 0; i < 16; ++i) palette.push_back(i * 16 * 0x010101);
    // The rows are passed empty: they only set the height, and the pixels come from the stream
    // instead.
    BmpPicture picture = Picture(bitCount, width, std::vector<std::vector<uint32_t>>(size_t(rows)), palette);
    picture.compression = bitCount == 8 ? 1 : 2;
    picture.stream = std::move(stream);
    return picture;
}

TEST(BmpImage, RunLengthStreamsPutEachPixelWhereTheFormatSays) {
    struct Case {
        const char* what;
        uint16_t bitCount;
        std::vector<uint8_t> stream;  // its first row is the picture's bottom row
        std::vector<std::vector<uint8_t>> indices;  // top row first
    };
    // A pair with a nonzero count is a run. After a zero, 0 ends the line, 1 ends the picture, 2
    // moves by the next two bytes, and 3 or more starts a literal of that many pixels, padded to
    // an even number of bytes. In the delta case the run 1, 1 leaves the position at column 1;
    // moving by 2 and 1 reaches column 3 one row up, where the 3 lands.
    const Case cases[] = {
        {"runs, line ends and a literal of an odd count, padded", 8,
         {4, 1, 0, 0, 2, 2, 2, 3, 0, 0, 0, 3, 4, 5, 6, 0, 1, 7, 0, 1},
         {{4, 5, 6, 7}, {2, 2, 3, 3}, {1, 1, 1, 1}}},
        {"a run past the row's end is cut there; the end mark leaves the rest at 0", 8,
         {6, 1, 0, 0, 1, 2, 0, 1},
         {{0, 0, 0, 0}, {2, 0, 0, 0}, {1, 1, 1, 1}}},
        {"a delta moves right and up", 8, {1, 1, 0, 2, 2, 1, 1, 3, 0, 1},
         {{0, 0, 0, 0}, {0, 0, 0, 3}, {1, 0, 0, 0}}},
        {"a stream cut inside a literal keeps the pixels it holds", 8, {0, 4, 5, 6},
         {{0, 0, 0, 0}, {0, 0, 0, 0}, {5, 6, 0, 0}}},
        {"4 bits: a run alternates its two nibbles", 4, {4, 0x12, 0, 0, 3, 0x34, 0, 0, 0, 3, 0x56, 0x70, 0, 1},
         {{5, 6, 7, 0}, {3, 4, 3, 0}, {1, 2, 1, 2}}},
        {"4 bits: a literal of three bytes is padded to four", 4,
         {0, 5, 0x12, 0x34, 0x50, 0, 0, 0, 2, 0x77, 0, 1},
         {{0, 0, 0, 0}, {7, 7, 0, 0}, {1, 2, 3, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RgbImage decoded;
        std::string error;
        ASSERT_TRUE(DecodeBmp(MakeBmp(RunLengthPicture(c.bitCount, 4, 3, c.stream)), &decoded, &error)) << error;
        ASSERT_EQ(decoded.width, 4);
        ASSERT_EQ(decoded.height, 3);
        // The palette is grey, so one channel is enough: index 5 must give green 80. Pixels the
        // stream never reaches are expected to show colour 0.
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t col = 0; col < 4; ++col)
                EXPECT_EQ(decoded.At(r, col).g, c.indices[size_t(r)][size_t(col)] * 16) << "row " << r << " column "
                                                                                          << col;
    }
    // An index past the colours the file lists names no colour, wherever the stream puts it.
    BmpPicture fewColours = RunLengthPicture(8, 4, 1, {2, 0, 1, 2, 0, 1});
    // With two colours left, the stream's first run of index 0 is still valid, and the single
    // pixel of index 2 after it is the first one out of range.
    fewColours.palette.resize(2);
    RgbImage untouched;
    std::string error;
    EXPECT_FALSE(DecodeBmp(MakeBmp(fewColours), &untouched, &error));
    EXPECT_EQ(error, "colour index 2 past the palette of 2");
}

// Stands in for a colour conversion when RenderMask is called: red, green and blue go unchanged
// into y, cb and cr, so the comparison sees the decoded colours without any rounding.
int32_t HOST_CALL KeepRgb(PixelYc* destination, const PixelRgb* source, int32_t count) {
    for (int32_t i = 0; i < count; ++i) destination[i] = PixelYc{source[i].r, source[i].g, source[i].b};
    return count;
}

// Runs, literals, line ends, deltas and end marks in any order, past the rows and the row's end now and
// then, and a stream that may stop anywhere.
std::vector<uint8_t> RandomRunLengths(std::mt19937& random, bool fourBits, int32_t width, int32_t rows) {
    // Gives a number from 0 to n - 1; n must not be 0.
    auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    // One byte of pixel data: two independent 4-bit indices, or one 8-bit index.
    auto pixels = [&] { return uint8_t(fourBits ? below(16) << 4 | below(16) : below(256)); };
    std::vector<uint8_t> stream;
    const uint32_t steps = below(uint32_t(rows) * 6 + 4);
    for (uint32_t step = 0; step < steps; ++step) {
        // Out of 20 draws on average, 8 are runs, 5 literals, 5 line ends, 1 a delta and 1 an end
        // mark. Streams often go on after an end mark, so both readers must stop at the same
        // place.
        const uint32_t kind = below(20);
        if (kind < 8) {
            // Runs are 1 to width + 4 pixels long, so even one that starts at column 0 can pass
            // the row's end.
            stream.insert(stream.end(), {uint8_t(1 + below(uint32_t(width) + 4)), pixels()});
        } else if (kind < 13) {
            // The count starts at 3 because 0, 1 and 2 after a zero byte mean line end, end mark
            // and delta.
            const uint8_t count = uint8_t(3 + below(uint32_t(width) + 2));
            stream.insert(stream.end(), {0, count});
            // Five 4-bit pixels take 3 bytes, and the loop below adds one more to make the length
            // even. Without that byte the rest of the stream would be read out of step.
            const size_t bytes = fourBits ? (count + 1u) / 2 : count;
            for (size_t i = 0; i < bytes + bytes % 2; ++i) stream.push_back(pixels());
        } else if (kind < 18) {
            stream.insert(stream.end(), {0, 0});
        } else if (kind < 19) {
            // Moves 0 to 4 columns right and 0 or 1 row up.
            stream.insert(stream.end(), {0, 2, uint8_t(below(5)), uint8_t(below(2))});
        } else {
            stream.insert(stream.end(), {0, 1});
        }
    }
    // About one stream in four is cut to a random shorter length, possibly 0. The check for an
    // empty stream also keeps below from dividing by zero.
    if (below(4) == 0 && !stream.empty()) stream.resize(below(uint32_t(stream.size())));
    return stream;
}

// Our host reads its input with its own reader, the start filter its masks with its own: one file, one picture.
TEST(BmpImage, RunLengthPicturesDecodeAsTheStartFilterReadsThem) {
    native_system::AllowAllMemory();
    // The seed is fixed, so a failing trial, named by its number in the trace, comes up again on
    // the next run.
    std::mt19937 random(20260101);
    for (int trial = 0; trial < 300; ++trial) {
        const bool fourBits = trial % 2 == 1;
        const int32_t width = int32_t(1 + random() % 40), rows = int32_t(1 + random() % 12);
        BmpPicture picture = RunLengthPicture(fourBits ? 4 : 8, width, rows, {});
        picture.palette.clear();
        // The palette is filled to the full 16 or 256 entries, so no random index can lie outside
        // it and every stream must decode. The 16 greys from RunLengthPicture would not do for 8
        // bits.
        for (uint32_t i = 0; i < (fourBits ? 16u : 256u); ++i) picture.palette.push_back(random() & 0xFFFFFF);
        picture.stream = RandomRunLengths(random, fourBits, width, rows);
        const std::vector<uint8_t> file = MakeBmp(picture);
        SCOPED_TRACE("trial " + std::to_string(trial));

        RgbImage ours;
        std::string error;
        ASSERT_TRUE(DecodeBmp(file, &ours, &error)) << error;
        BitmapLayout layout;
        ASSERT_EQ(ParseBitmap(ByteSpan{file.data(), file.size()}, &layout), BitmapRefusal::None);
        // The mask is drawn at the picture's own width and height, so pixel i is the same place in
        // both results.
        std::vector<PixelYc> theirs(size_t(width) * size_t(rows));
        ASSERT_TRUE(RenderMask(ByteSpan{file.data(), file.size()}, layout, theirs.data(), width, rows, KeepRgb));
        // At most three differing pixels are reported per trial, which keeps one wrong row from
        // flooding the output.
        int differences = 0;
        for (size_t i = 0; i < theirs.size() && differences < 3; ++i) {
            const PixelRgb& p = ours.pixels[i];
            if (p.r == theirs[i].y && p.g == theirs[i].cb && p.b == theirs[i].cr) continue;
            ++differences;
            ADD_FAILURE() << "pixel " << i % size_t(width) << ", " << i / size_t(width);
        }
    }
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

std::set<std::string> FolderEntries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// Files of more than limit bytes cannot be written while it lives: the write fails part-way with
// EFBIG, as a full disk fails it with ENOSPC, for root and users alike.
class FileSizeLimit {
public:
    // Only the soft limit is lowered. The hard limit stays, so a user without privileges may raise
    // the soft one again afterwards. The limit holds for the whole process, so an object of this
    // class should live only around the write under test.
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lowered);
        // By default SIGXFSZ ends the process when a write passes the limit. With the signal
        // ignored, the write returns EFBIG instead.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    // The limit is lifted before the old signal handling returns, so there is no moment when a
    // write could still hit the limit and end the process.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST(BmpImage, AWriteThatFailsPartWayLeavesTheOldFileAndNothingBesideIt) {
    const std::string folder = MakeTemporaryFolder("bmp-image-whole");
    ASSERT_FALSE(folder.empty());
    const std::string existing = folder + "/out.bmp", absent = folder + "/new.bmp";
    const RgbImage small = Numbered(3, 3), large = Numbered(100, 100);  // 30054 bytes
    std::string error;
    ASSERT_TRUE(WriteBmpFile(existing, small, &error)) << error;
    // 0640 is set explicitly so that the check after the replacement can tell kept permissions
    // from those a newly created file would get.
    ASSERT_EQ(chmod(existing.c_str(), 0640), 0);
    const std::vector<uint8_t> before = FileBytes(existing);
    for (const std::string& path : {existing, absent}) {
        SCOPED_TRACE(path);
        bool written;
        {
            // The small picture of 90 bytes would fit below this limit, the large one does not.
            // The inner block ends the limit before the checks run, so their own output is not
            // affected.
            FileSizeLimit limit(4096);
            written = WriteBmpFile(path, large, &error);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(error, "cannot write " + path + ": " + Reason(EFBIG));
        // Checked in both rounds: a failed write to the absent path must not disturb the
        // neighbouring file either.
        EXPECT_EQ(FileBytes(existing), before);
        EXPECT_EQ(FolderEntries(folder), std::set<std::string>{"out.bmp"}) << "no partial file";
    }

    // Without the limit the new picture replaces the old one whole, keeping who may read it.
    ASSERT_TRUE(WriteBmpFile(existing, large, &error)) << error;
    EXPECT_EQ(FileBytes(existing), EncodeBmp(large));
    struct stat info {};
    ASSERT_EQ(stat(existing.c_str(), &info), 0);
    // The mask drops the file type bits, which st_mode holds along with the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(FolderEntries(folder), std::set<std::string>{"out.bmp"});

    // A link stays a link, the file it names is replaced; a FIFO is written as it is, not replaced.
    const std::string link = folder + "/link.bmp", fifo = folder + "/fifo.bmp";
    // The target is relative and is resolved from the link's own folder, so it names the existing
    // out.bmp.
    ASSERT_EQ(symlink("out.bmp", link.c_str()), 0);
    ASSERT_TRUE(WriteBmpFile(link, small, &error)) << error;
    struct stat linkInfo {};
    // lstat describes the link itself; stat would follow it and report the regular file behind it.
    ASSERT_EQ(lstat(link.c_str(), &linkInfo), 0);
    EXPECT_TRUE(S_ISLNK(linkInfo.st_mode));
    EXPECT_EQ(FileBytes(existing), EncodeBmp(small));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reading end has to be open first, since opening a FIFO for writing normally waits for a
    // reader. O_NONBLOCK lets this open return although no writer exists yet.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // The same thread writes and then reads, which works because the 90 bytes fit into the pipe's
    // buffer.
    ASSERT_TRUE(WriteBmpFile(fifo, small, &error)) << error;
    // One byte more than the picture needs, so that anything written after it would show in the
    // count read.
    std::vector<uint8_t> piped(EncodeBmp(small).size() + 1);
    EXPECT_EQ(read(reader, piped.data(), piped.size()), ssize_t(piped.size() - 1));
    close(reader);
    struct stat fifoInfo {};
    ASSERT_EQ(lstat(fifo.c_str(), &fifoInfo), 0);
    EXPECT_TRUE(S_ISFIFO(fifoInfo.st_mode));
    EXPECT_EQ(FolderEntries(folder), (std::set<std::string>{"fifo.bmp", "link.bmp", "out.bmp"}));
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
    // The 4 is the number of extra columns in each row: the picture stays 3 wide while the stride,
    // maxWidth, becomes 7.
    const HostFrame frame = FrameFromImage(image, 4);
    EXPECT_EQ(frame.info.width, 3);
    EXPECT_EQ(frame.info.height, 2);
    EXPECT_EQ(frame.info.maxWidth, 7);
    EXPECT_EQ(frame.info.maxHeight, 2);
    EXPECT_EQ(frame.At(0, 0).y, 0);
    // White is the full luma value, 4096, with no colour difference; black is 0.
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
