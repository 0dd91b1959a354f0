// BMP files made in the test from a few readable lines: depth, size, palette
// and pixel rows top row first; the bytes can then be cut or poked for hostile cases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct BmpPicture {
    uint16_t bitCount = 24;
    int32_t width = 0;
    // Top row first. Palette depths: colour-table indices; 24 bits: 0xRRGGBB; 16 and 32 bits: the pixel's
    // little-endian value.
    std::vector<std::vector<uint32_t>> rows;
    std::vector<uint32_t> palette;  // 0xRRGGBB per colour-table entry
    bool storeTopRowFirst = false;  // writes a negative biHeight
    std::vector<uint8_t> extraInfoHeader;  // grows biSize past 40, before the colour table
    uint32_t compression = 0;              // biCompression
    // Bit masks (red, green, blue, alpha...): the first bytes of extraInfoHeader when it has room, else
    // written behind the 40-byte header.
    std::vector<uint32_t> masks;
    bool coreHeader = false;      // the 12-byte header: 16-bit width and height, 3-byte colour entries
    std::vector<uint8_t> stream;  // when set, the pixel bytes instead of the packed rows (run lengths)
};

BmpPicture Picture(uint16_t bitCount, int32_t width, std::vector<std::vector<uint32_t>> rows,
                   std::vector<uint32_t> palette = {});

// The whole file; biHeight is the number of rows given (negative when stored top row first).
std::vector<uint8_t> MakeBmp(const BmpPicture& picture);

// Bytes per file row as the format pads them.
size_t BmpRowBytes(uint16_t bitCount, int32_t width);

void PokeLittle16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value);
void PokeLittle32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);

// Writes the bytes to path, replacing any file there; false on failure.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
