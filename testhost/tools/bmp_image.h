// The host's own picture files: BMP in, 24-bit BMP out, and the step between
// such a picture and a host frame through the host's colour conversions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/filter_table.h"
#include "testhost/emulator/host.h"

// An RGB picture, top row first, rows without gaps.
struct RgbImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<PixelRgb> pixels;

    RgbImage() = default;
    RgbImage(int32_t w, int32_t h) : width(w), height(h), pixels(size_t(w) * size_t(h)) {}
    PixelRgb& At(int32_t row, int32_t column) { return pixels[size_t(row) * size_t(width) + size_t(column)]; }
    const PixelRgb& At(int32_t row, int32_t column) const {
        return pixels[size_t(row) * size_t(width) + size_t(column)];
    }
};

// Largest width or height read or written, so that sizes never overflow.
constexpr int32_t kMaxBmpSide = 32768;

// Files of 1, 4 or 8 bits (palette or grey), uncompressed or, at 8 and 4 bits, run-length
// coded (RLE8, RLE4: pixels the stream skips take colour 0), 24 bits, or 32 bits (plain or
// with channel masks); bottom-up (positive height) or, uncompressed, top-down (negative).
// A header of 40 bytes or more. On failure image is left as it was and error says why.
bool DecodeBmp(const std::vector<uint8_t>& bytes, RgbImage* image, std::string* error);
// What a read that failed knew: the picture's size once the headers were read (else 0), and
// whether memory ran out.
struct BmpReadFailure {
    int32_t width = 0, height = 0;
    bool outOfMemory = false;
};
// Refuses what is no regular file before opening it, and reads no more than the
// headers announce, so a device or a FIFO ends at once with the reason.
bool ReadBmpFile(const std::string& path, RgbImage* image, std::string* error, BmpReadFailure* failure = nullptr);
// Up to count bytes from the file's start; false when it cannot be opened or read.
bool ReadFileStart(const std::string& path, size_t count, std::vector<uint8_t>* bytes);
// The kind of picture file whose first bytes these are, when it is one that is no BMP
// ("PNG", "JPEG", "GIF", ...); "" otherwise.
std::string PictureKindOf(const uint8_t* bytes, size_t size);
// True when path is a regular file that opens for reading; else error says why,
// naming it as subject ("the mask m.bmp"), with the system's reason where it gave one.
bool CheckFileToRead(const std::string& path, const std::string& subject, std::string* error);

// Bottom-up rows padded to 4 bytes, 40-byte info header.
std::vector<uint8_t> EncodeBmp(const RgbImage& image);
// The whole file or nothing: a failed write leaves what was at path as it was (WriteWholeFile).
bool WriteBmpFile(const std::string& path, const RgbImage& image, std::string* error);

// A frame of the picture's size whose rows are strideExtra pixels longer than
// the picture; the extra columns are left black.
HostFrame FrameFromImage(const RgbImage& image, int32_t strideExtra = 0);
// The frame's width x height picture.
RgbImage ImageFromFrame(const HostFrame& frame);
