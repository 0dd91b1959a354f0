#include "testhost/tools/bmp_image.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "testhost/emulator/colour_conversion.h"
#include "testhost/tools/file_paths.h"
#include "testhost/tools/whole_file.h"

namespace {
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
// Compression: run lengths of 8-bit or 4-bit colour indices, or 32-bit pixels split by three channel masks.
constexpr uint32_t kRle8 = 1, kRle4 = 2, kBitFields = 3;
// Field offsets from the file's start.
constexpr size_t kOffPixelOffset = 10, kOffInfoSize = 14, kOffWidth = 18, kOffHeight = 22, kOffBitCount = 28,
                 kOffCompression = 30, kOffColoursUsed = 46, kOffChannelMasks = 54;

uint32_t ReadU32(const uint8_t* bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}
uint16_t ReadU16(const uint8_t* bytes, size_t at) { return uint16_t(bytes[at] | bytes[at + 1] << 8); }
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}
void PutU16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    bytes[at] = uint8_t(value);
    bytes[at + 1] = uint8_t(value >> 8);
}

// Bytes of one stored row, rounded up to whole 4-byte words.
uint64_t RowStride(int32_t width, uint32_t bitCount) { return (uint64_t(width) * bitCount + 31) / 32 * 4; }

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

std::string SizeText(int32_t width, int32_t height) { return std::to_string(width) + " x " + std::to_string(height); }

// What the headers say, checked against each other but not yet against the file's length.
struct BmpLayout {
    uint32_t pixelOffset = 0, infoSize = 0, bitCount = 0, compression = 0, paletteSize = 0;
    int32_t width = 0, height = 0;
    bool topDown = false;
    bool runLengths = false;  // RLE8 or RLE4: the pixels are a stream up to the file's end
    uint64_t stride = 0;
    uint64_t bytesNeeded = 0;  // up to the last pixel of the last row; a stream's start for run lengths
};

// Why a compression is not read, naming what is.
std::string CompressionRefusal(uint32_t compression, uint32_t bitCount) {
    const std::string read = " (read: none, RLE8 at 8 bits, RLE4 at 4 bits, bit fields at 32 bits)";
    switch (compression) {
        case kRle8: return "RLE8 needs 8 bits a pixel, not " + std::to_string(bitCount) + read;
        case kRle4: return "RLE4 needs 4 bits a pixel, not " + std::to_string(bitCount) + read;
        case kBitFields: return "bit fields at " + std::to_string(bitCount) + " bits a pixel are not read" + read;
        case 4: return "BMP files holding a JPEG picture are not read" + read;
        case 5: return "BMP files holding a PNG picture are not read" + read;
        default: return "compression " + std::to_string(compression) + " is not read" + read;
    }
}

bool ReadLayout(const uint8_t* bytes, size_t size, BmpLayout* layout, std::string* error) {
    if (size == 0) return Fail(error, "the file is empty, not a BMP file");
    const std::string kind = PictureKindOf(bytes, size);
    if (!kind.empty())
        return Fail(error, "not a BMP file: it holds a " + kind + " picture under a BMP name; open it in a picture "
                           "editor and save it as BMP (24 bits) to use it here");
    if (size < kFileHeaderSize + kInfoHeaderSize) return Fail(error, "too short for a BMP file");
    if (bytes[0] != 'B' || bytes[1] != 'M') return Fail(error, "not a BMP file (no \"BM\" at its start)");
    BmpLayout l;
    l.pixelOffset = ReadU32(bytes, kOffPixelOffset);
    l.infoSize = ReadU32(bytes, kOffInfoSize);
    if (l.infoSize < kInfoHeaderSize)
        return Fail(error, "unsupported BMP header of " + std::to_string(l.infoSize) + " bytes");
    l.width = int32_t(ReadU32(bytes, kOffWidth));
    const int32_t storedHeight = int32_t(ReadU32(bytes, kOffHeight));
    l.bitCount = ReadU16(bytes, kOffBitCount);
    l.compression = ReadU32(bytes, kOffCompression);
    const bool palette = l.bitCount == 1 || l.bitCount == 4 || l.bitCount == 8;
    if (!palette && l.bitCount != 24 && l.bitCount != 32)
        return Fail(error, std::to_string(l.bitCount) + "-bit BMP files are not read (1, 4, 8, 24 and 32 are)");
    l.runLengths = (l.compression == kRle8 && l.bitCount == 8) || (l.compression == kRle4 && l.bitCount == 4);
    if (l.compression != 0 && !l.runLengths && !(l.bitCount == 32 && l.compression == kBitFields))
        return Fail(error, CompressionRefusal(l.compression, l.bitCount));
    // Negative heights mark top-down files; INT32_MIN has no positive counterpart.
    if (l.width <= 0 || l.width > kMaxBmpSide || storedHeight == 0 || storedHeight < -kMaxBmpSide ||
        storedHeight > kMaxBmpSide)
        return Fail(error, "unsupported picture size " + SizeText(l.width, storedHeight));
    l.topDown = storedHeight < 0;
    l.height = l.topDown ? -storedHeight : storedHeight;
    if (l.runLengths && l.topDown)
        return Fail(error, "a negative height: run-length pictures are stored bottom row first");
    if (palette) {
        const uint32_t used = ReadU32(bytes, kOffColoursUsed);
        const uint32_t most = 1u << l.bitCount;
        if (used > most) return Fail(error, "a palette of " + std::to_string(used) + " colours for " +
                                                std::to_string(l.bitCount) + "-bit pixels");
        l.paletteSize = used == 0 ? most : used;
    }
    // The palette, or the channel masks, follow the info header.
    const uint64_t headersEnd = uint64_t(kFileHeaderSize) + l.infoSize + 4 * uint64_t(l.paletteSize) +
                                (l.compression == kBitFields && l.infoSize == kInfoHeaderSize ? 12 : 0);
    if (l.pixelOffset < headersEnd) return Fail(error, "pixel rows start inside the headers");
    l.stride = RowStride(l.width, l.bitCount);
    // The last row needs only its pixels, not its padding; a stream may be of any length.
    l.bytesNeeded = l.runLengths ? uint64_t(l.pixelOffset)
                                 : uint64_t(l.pixelOffset) + l.stride * uint64_t(l.height - 1) +
                                       (uint64_t(l.width) * l.bitCount + 7) / 8;
    *layout = l;
    return true;
}

// One channel of a 32-bit pixel through its mask, widened or narrowed to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0, bits = 0;
    explicit Channel(uint32_t m) : mask(m) {
        while (m && !(m & 1)) m >>= 1, ++shift;
        while (m & 1) m >>= 1, ++bits;
    }
    uint8_t Of(uint32_t pixel) const {
        if (bits == 0) return 0;
        const uint32_t value = (pixel & mask) >> shift;
        if (bits >= 8) return uint8_t(value >> (bits - 8));
        return uint8_t(value * 255 / ((1u << bits) - 1));
    }
};

// The colour indices of a run-length stream, into width x height indices top row first. The stream
// runs bottom row first; a run is cut at its row's end, the stream ends at its end-of-picture mark,
// past the last row or at its last byte, and pixels it never reaches keep index 0.
void DecodeRunLengths(const uint8_t* stream, size_t size, bool fourBits, int32_t width, int32_t height,
                      uint8_t* indices) {
    // 64 bits: deltas and runs may take the position far past the picture.
    int64_t row = 0, column = 0;
    auto put = [&](uint8_t index) {
        if (column < width && row < height) indices[size_t(height - 1 - row) * size_t(width) + size_t(column)] = index;
        ++column;
    };
    // Pixel k of a run's bytes: at 4 bits each byte holds two, high nibble first.
    auto pixelOf = [&](const uint8_t* bytes, uint32_t k) -> uint8_t {
        if (!fourBits) return bytes[k];
        return k % 2 == 0 ? uint8_t(bytes[k / 2] >> 4) : uint8_t(bytes[k / 2] & 0x0F);
    };
    size_t at = 0;
    while (row < height && size - at >= 2) {
        const uint8_t count = stream[at], code = stream[at + 1];
        at += 2;
        if (count > 0) {  // count pixels of one byte, its two nibbles in turn at 4 bits
            for (uint32_t k = 0; k < count; ++k) put(pixelOf(&code, fourBits ? k % 2 : 0));
        } else if (code == 0) {  // end of the row
            ++row;
            column = 0;
        } else if (code == 1) {  // end of the picture
            return;
        } else if (code == 2) {  // move right and up
            if (size - at < 2) return;
            column += stream[at];
            row += stream[at + 1];
            at += 2;
        } else {  // code pixels as they stand, padded to whole 16-bit words
            const size_t bytes = fourBits ? (size_t(code) + 1) / 2 : code;
            const size_t present = std::min(bytes, size - at);
            for (uint32_t k = 0; k < code && (fourBits ? k / 2 : k) < present; ++k) put(pixelOf(stream + at, k));
            if (present < bytes) return;
            at += std::min(size - at, (bytes + 1) / 2 * 2);
        }
    }
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

// Appends up to count bytes of the file; false when it ends or fails first.
bool ReadBytes(std::FILE* file, uint64_t count, std::vector<uint8_t>* bytes) {
    const size_t at = bytes->size();
    bytes->resize(at + size_t(count));
    const size_t got = std::fread(bytes->data() + at, 1, size_t(count), file);
    bytes->resize(at + got);
    return got == count;
}
}  // namespace

bool DecodeBmp(const std::vector<uint8_t>& bytes, RgbImage* image, std::string* error) {
    BmpLayout l;
    if (!ReadLayout(bytes.data(), bytes.size(), &l, error)) return false;
    if (l.bytesNeeded > bytes.size())
        return Fail(error, "file of " + std::to_string(bytes.size()) + " bytes is too short for " +
                               SizeText(l.width, l.height) + " pixels");
    const uint8_t* palette = bytes.data() + kFileHeaderSize + l.infoSize;
    Channel red(0x00FF0000), green(0x0000FF00), blue(0x000000FF);
    if (l.compression == kBitFields) {
        red = Channel(ReadU32(bytes.data(), kOffChannelMasks));
        green = Channel(ReadU32(bytes.data(), kOffChannelMasks + 4));
        blue = Channel(ReadU32(bytes.data(), kOffChannelMasks + 8));
    }

    RgbImage decoded(l.width, l.height);
    if (l.runLengths) {
        std::vector<uint8_t> indices(size_t(l.width) * size_t(l.height), 0);
        DecodeRunLengths(bytes.data() + l.pixelOffset, bytes.size() - l.pixelOffset, l.compression == kRle4,
                         l.width, l.height, indices.data());
        for (size_t i = 0; i < indices.size(); ++i) {
            if (indices[i] >= l.paletteSize)
                return Fail(error, "colour index " + std::to_string(indices[i]) + " past the palette of " +
                                       std::to_string(l.paletteSize));
            const uint8_t* entry = palette + 4 * size_t(indices[i]);
            decoded.pixels[i] = PixelRgb{entry[0], entry[1], entry[2]};
        }
        *image = std::move(decoded);
        return true;
    }
    for (int32_t fileRow = 0; fileRow < l.height; ++fileRow) {
        const uint8_t* row = bytes.data() + l.pixelOffset + l.stride * uint64_t(fileRow);
        const int32_t pictureRow = l.topDown ? fileRow : l.height - 1 - fileRow;
        for (int32_t c = 0; c < l.width; ++c) {
            PixelRgb& pixel = decoded.At(pictureRow, c);
            if (l.bitCount == 24) {
                pixel = PixelRgb{row[3 * c], row[3 * c + 1], row[3 * c + 2]};
            } else if (l.bitCount == 32) {
                const uint32_t value = ReadU32(row, 4 * size_t(c));
                pixel = PixelRgb{blue.Of(value), green.Of(value), red.Of(value)};
            } else {
                // Pixels fill each byte from its high bits down.
                const uint32_t bit = uint32_t(c) * l.bitCount;
                const uint32_t index = (row[bit / 8] >> (8 - l.bitCount - bit % 8)) & ((1u << l.bitCount) - 1);
                if (index >= l.paletteSize)
                    return Fail(error, "colour index " + std::to_string(index) + " past the palette of " +
                                           std::to_string(l.paletteSize));
                const uint8_t* entry = palette + 4 * size_t(index);
                pixel = PixelRgb{entry[0], entry[1], entry[2]};
            }
        }
    }
    *image = std::move(decoded);
    return true;
}

bool ReadFileStart(const std::string& path, size_t count, std::vector<uint8_t>* bytes) {
    if (!FileExists(path)) return false;
    FilePointer file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    bytes->assign(count, 0);
    bytes->resize(std::fread(bytes->data(), 1, count, file.get()));
    return !std::ferror(file.get());
}

std::string PictureKindOf(const uint8_t* bytes, size_t size) {
    struct Signature {
        const char* kind;
        size_t at;
        const char* bytes;
        size_t length;
    };
    static const Signature kSignatures[] = {
        {"PNG", 0, "\x89PNG\r\n\x1a\n", 8}, {"JPEG", 0, "\xFF\xD8\xFF", 3},  {"GIF", 0, "GIF8", 4},
        {"TIFF", 0, "II*\0", 4},             {"TIFF", 0, "MM\0*", 4},           {"WebP", 8, "WEBP", 4},
        {"ICO", 0, "\0\0\1\0", 4},          {"PDF", 0, "%PDF", 4},
    };
    for (const Signature& s : kSignatures)
        if (size >= s.at + s.length && std::memcmp(bytes + s.at, s.bytes, s.length) == 0 &&
            (s.at == 0 || std::memcmp(bytes, "RIFF", 4) == 0))  // the one past the start is in a RIFF file
            return s.kind;
    // The portable any-map family: "P1" to "P6" and a blank.
    if (size >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6' &&
        (bytes[2] == '\n' || bytes[2] == ' ' || bytes[2] == '\r' || bytes[2] == '\t'))
        return "PNM (P" + std::string(1, char(bytes[1])) + ")";
    return "";
}

bool CheckFileToRead(const std::string& path, const std::string& subject, std::string* error) {
    if (IsFolder(path)) return Fail(error, subject + " is a folder, not a BMP file");
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return Fail(error, "cannot open " + subject + ": " + std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return Fail(error, subject + " is a device or a FIFO, not a BMP file");
    FilePointer file(std::fopen(path.c_str(), "rb"));
    if (!file) return Fail(error, "cannot open " + subject + ": " + std::strerror(errno));
    return true;
}

bool ReadBmpFile(const std::string& path, RgbImage* image, std::string* error, BmpReadFailure* failure) {
    BmpReadFailure ignored;
    if (!failure) failure = &ignored;
    *failure = BmpReadFailure{};
    // Checked before opening: a FIFO would wait for a writer, a device would never end.
    if (!CheckFileToRead(path, path, error)) return false;
    FilePointer file(std::fopen(path.c_str(), "rb"));
    if (!file) return Fail(error, "cannot open " + path + ": " + std::strerror(errno));
    try {
        // The headers first, then no more than the pixels they announce.
        std::vector<uint8_t> bytes;
        ReadBytes(file.get(), kFileHeaderSize + kInfoHeaderSize, &bytes);
        BmpLayout layout;
        std::string why;
        if (!ReadLayout(bytes.data(), bytes.size(), &layout, &why)) return Fail(error, path + ": " + why);
        failure->width = layout.width, failure->height = layout.height;
        struct stat info {};
        const uint64_t fileSize = fstat(fileno(file.get()), &info) == 0 ? uint64_t(info.st_size) : 0;
        if (layout.bytesNeeded > fileSize)
            return Fail(error, path + ": file of " + std::to_string(fileSize) + " bytes is too short for " +
                                   SizeText(layout.width, layout.height) + " pixels");
        // A run-length stream is as long as the rest of the file.
        const uint64_t toRead = layout.runLengths ? fileSize : layout.bytesNeeded;
        if (toRead > SIZE_MAX / 2) throw std::bad_alloc();
        if (!ReadBytes(file.get(), toRead - std::min<uint64_t>(toRead, bytes.size()), &bytes) &&
            std::ferror(file.get()))
            return Fail(error, "cannot read " + path + ": " + std::strerror(errno));
        if (!DecodeBmp(bytes, image, &why)) return Fail(error, path + ": " + why);
    } catch (const std::bad_alloc&) {
        failure->outOfMemory = true;
        return Fail(error, path + ": not enough memory to read it");
    }
    return true;
}

std::vector<uint8_t> EncodeBmp(const RgbImage& image) {
    const uint64_t stride = RowStride(image.width, 24);
    const uint32_t pixelOffset = kFileHeaderSize + kInfoHeaderSize;
    const uint32_t pixelBytes = uint32_t(stride * uint64_t(image.height));
    std::vector<uint8_t> bytes(pixelOffset + size_t(pixelBytes), 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutU32(bytes, 2, uint32_t(bytes.size()));
    PutU32(bytes, 10, pixelOffset);
    PutU32(bytes, 14, kInfoHeaderSize);
    PutU32(bytes, 18, uint32_t(image.width));
    PutU32(bytes, 22, uint32_t(image.height));
    PutU16(bytes, 26, 1);   // planes
    PutU16(bytes, 28, 24);  // bits per pixel
    PutU32(bytes, 34, pixelBytes);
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
    if (image.width <= 0 || image.height <= 0 || image.width > kMaxBmpSide || image.height > kMaxBmpSide)
        return Fail(error, "cannot write a picture of " + std::to_string(image.width) + " x " +
                               std::to_string(image.height) + " pixels");
    return WriteWholeFile(path, EncodeBmp(image), error);
}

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
