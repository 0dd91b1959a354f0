// Where a BMP file's header fields lie: the 14-byte file header, then an info header
// of 12 bytes (the old core header) or of 40 bytes and more.
#pragma once

#include <cstdint>

namespace bmp_header {
constexpr uint16_t kMagic = 0x4D42;  // "BM"
constexpr uint64_t kMagicPosition = 0;
constexpr uint64_t kOffBitsPosition = 10;  // bfOffBits: where the pixels begin
constexpr uint64_t kFileHeaderSize = 14;   // the info header begins here
constexpr uint64_t kInfoSizePosition = 14;

// The 12-byte core header: 16-bit width and height, 3-byte colour entries.
constexpr uint64_t kCoreHeaderSize = 12;
constexpr uint64_t kCoreWidthPosition = 18;
constexpr uint64_t kCoreHeightPosition = 20;
constexpr uint64_t kCoreBitCountPosition = 24;

// The 40-byte info header and the longer ones that begin like it.
constexpr uint64_t kInfoHeaderSize = 40;
constexpr uint64_t kWidthPosition = 18;        // biWidth
constexpr uint64_t kHeightPosition = 22;       // biHeight, negative when the top row comes first
constexpr uint64_t kBitCountPosition = 28;     // biBitCount
constexpr uint64_t kCompressionPosition = 30;  // biCompression
constexpr uint64_t kColoursUsedPosition = 46;  // biClrUsed
constexpr uint64_t kMasksInHeaderSize = 52;    // from here on the header holds the red, green and blue masks
constexpr uint64_t kMasksPosition = 54;        // red, green, blue and alpha masks, in or just behind the header
}  // namespace bmp_header
