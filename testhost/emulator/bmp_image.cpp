/*
 * Turns uncompressed 24-bit BMP bytes into an RgbImage and back, and an RgbImage into the host's
 * YC frame and back. The file functions wrap the in-memory ones: reading collects the whole file
 * before decoding it, and writing encodes the whole picture before the file is created. A failure
 * comes back as false, with the reason in the caller's error string if it gave one. Pictures count
 * their rows from the top while BMP files usually store the bottom row first, so both directions
 * flip the rows.
 */
#include "testhost/emulator/bmp_image.h"

#include <cstdio>
#include <memory>

#include "testhost/emulator/colour_conversion.h"

namespace {
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;

// Little-endian whatever the machine's own order: bytes 36 00 00 00 (hex) give 54. The range is
// not checked here, so the caller must know that at + 3 lies inside. The casts come before the
// shifts because a plain byte would be promoted to a signed int and could reach its sign bit.
uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}
uint16_t ReadU16(const std::vector<uint8_t>& bytes, size_t at) {
    return uint16_t(bytes[at] | bytes[at + 1] << 8);
}
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}
void PutU16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    bytes[at] = uint8_t(value);
    bytes[at + 1] = uint8_t(value >> 8);
}

// Bytes of one stored row of 24-bit pixels, rounded up to whole 4-byte words.
uint64_t RowStride(int32_t width) { return (uint64_t(width) * 3 + 3) / 4 * 4; }

// Returns false in every case, so that a check can record its reason and leave in one statement.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;
}  // namespace

bool DecodeBmp(const std::vector<uint8_t>& bytes, RgbImage* image, std::string* error) {
    // The reads at fixed offsets below rely on this check; the last of them ends at byte 33.
    if (bytes.size() < kFileHeaderSize + kInfoHeaderSize) return Fail(error, "too short for a BMP file");
    if (bytes[0] != 'B' || bytes[1] != 'M') return Fail(error, "not a BMP file (no \"BM\" at its start)");
    const uint32_t pixelOffset = ReadU32(bytes, 10);
    const uint32_t infoSize = ReadU32(bytes, 14);
    if (infoSize < kInfoHeaderSize) return Fail(error, "unsupported BMP header of " + std::to_string(infoSize) + " bytes");
    const int32_t width = int32_t(ReadU32(bytes, 18));
    const int32_t storedHeight = int32_t(ReadU32(bytes, 22));
    const uint16_t bitCount = ReadU16(bytes, 28);
    const uint32_t compression = ReadU32(bytes, 30);
    if (bitCount != 24) return Fail(error, "only 24-bit BMP files are read, this one has " + std::to_string(bitCount));
    if (compression != 0) return Fail(error, "compressed BMP files are not read");
    // Negative heights mark top-down files; INT32_MIN has no positive counterpart.
    if (width <= 0 || width > kMaxBmpSide || storedHeight == 0 || storedHeight < -kMaxBmpSide ||
        storedHeight > kMaxBmpSide)
        return Fail(error, "unsupported picture size " + std::to_string(width) + " x " + std::to_string(storedHeight));
    const bool topDown = storedHeight < 0;
    const int32_t height = topDown ? -storedHeight : storedHeight;
    // Width 5 has 15 bytes of pixels and a stride of 16; width 4 has 12 and needs no padding.
    const uint64_t stride = RowStride(width);
    // Added in 64 bits: an infoSize near the top of its range would wrap in 32 bits and pass the
    // check.
    if (uint64_t(pixelOffset) < uint64_t(kFileHeaderSize) + infoSize)
        return Fail(error, "pixel rows start inside the headers");
    // The last row needs only its pixels, not its padding.
    const uint64_t needed = uint64_t(pixelOffset) + stride * uint64_t(height - 1) + uint64_t(width) * 3;
    // For 2 x 2 pixels at offset 54 the stride is 8, so 54 + 8 + 6 = 68 bytes are enough.
    if (needed > bytes.size())
        return Fail(error, "file of " + std::to_string(bytes.size()) + " bytes is too short for " +
                               std::to_string(width) + " x " + std::to_string(height) + " pixels");

    // Built aside and moved out at the end, so that a rejected file leaves the caller's image as
    // it was.
    RgbImage decoded(width, height);
    for (int32_t fileRow = 0; fileRow < height; ++fileRow) {
        const uint8_t* row = bytes.data() + pixelOffset + stride * uint64_t(fileRow);
        // In a bottom-up file of 3 rows, file row 0 is picture row 2.
        const int32_t pictureRow = topDown ? fileRow : height - 1 - fileRow;
        for (int32_t c = 0; c < width; ++c)
            decoded.At(pictureRow, c) = PixelRgb{row[3 * c], row[3 * c + 1], row[3 * c + 2]};
    }
    *image = std::move(decoded);
    return true;
}

bool ReadBmpFile(const std::string& path, RgbImage* image, std::string* error) {
    FilePointer file(std::fopen(path.c_str(), "rb"));
    if (!file) return Fail(error, "cannot open " + path);
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart.
    if (std::ferror(file.get())) return Fail(error, "cannot read " + path);
    std::string why;
    if (!DecodeBmp(bytes, image, &why)) return Fail(error, path + ": " + why);
    return true;
}

std::vector<uint8_t> EncodeBmp(const RgbImage& image) {
    const uint64_t stride = RowStride(image.width);
    const uint32_t pixelOffset = kFileHeaderSize + kInfoHeaderSize;
    const uint32_t pixelBytes = uint32_t(stride * uint64_t(image.height));
    // The zero fill also supplies the row padding and the fields not set below, such as
    // compression 0, which DecodeBmp insists on.
    std::vector<uint8_t> bytes(pixelOffset + size_t(pixelBytes), 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutU32(bytes, 2, uint32_t(bytes.size()));
    PutU32(bytes, 10, pixelOffset);
    PutU32(bytes, 14, kInfoHeaderSize);
    PutU32(bytes, 18, uint32_t(image.width));
    // A positive height declares the rows bottom-up, and the loop below has to store them that
    // way.
    PutU32(bytes, 22, uint32_t(image.height));
    PutU16(bytes, 26, 1);   // planes
    PutU16(bytes, 28, 24);  // bits per pixel
    PutU32(bytes, 34, pixelBytes);
    // The field counts pixels per metre: 72 / 0.0254 is 2834.6, rounded up.
    PutU32(bytes, 38, 2835);  // 72 dots per inch
    PutU32(bytes, 42, 2835);
    for (int32_t r = 0; r < image.height; ++r) {
        uint8_t* row = bytes.data() + pixelOffset + stride * uint64_t(image.height - 1 - r);
        for (int32_t c = 0; c < image.width; ++c) {
            const PixelRgb& p = image.At(r, c);
            row[3 * c] = p.b, row[3 * c + 1] = p.g, row[3 * c + 2] = p.r;
        }
    }
    return bytes;
}

bool WriteBmpFile(const std::string& path, const RgbImage& image, std::string* error) {
    // Checked before fopen, because "wb" empties a file that already exists.
    if (image.width <= 0 || image.height <= 0 || image.width > kMaxBmpSide || image.height > kMaxBmpSide)
        return Fail(error, "cannot write a picture of " + std::to_string(image.width) + " x " +
                               std::to_string(image.height) + " pixels");
    const std::vector<uint8_t> bytes = EncodeBmp(image);
    FilePointer file(std::fopen(path.c_str(), "wb"));
    if (!file) return Fail(error, "cannot create " + path);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // release() gives up ownership, or FileCloser would close the file a second time. The result
    // matters because buffered bytes may reach the disk only at fclose.
    const bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed) return Fail(error, "cannot write " + path);
    return true;
}

// strideExtra widens the stored rows but not the picture: with width 4 and strideExtra 2, row 1
// starts at pixel 6. This exercises filters that must step by maxWidth instead of width.
HostFrame FrameFromImage(const RgbImage& image, int32_t strideExtra) {
    HostFrame frame(image.width, image.height, image.width + strideExtra, image.height);
    for (int32_t r = 0; r < image.height; ++r)
        for (int32_t c = 0; c < image.width; ++c) frame.At(r, c) = RgbToYc(image.At(r, c));
    return frame;
}

RgbImage ImageFromFrame(const HostFrame& frame) {
    RgbImage image(frame.info.width, frame.info.height);
    for (int32_t r = 0; r < image.height; ++r)
        for (int32_t c = 0; c < image.width; ++c) image.At(r, c) = YcToRgb(frame.At(r, c));
    return image;
}
