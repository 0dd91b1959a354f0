#include "tests/support/bmp_fixture.h"

#include <fstream>

namespace {
void Append16(std::vector<uint8_t>& bytes, uint16_t value) {
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}
void Append32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
}

// One file row: pixels packed most significant bit first, 24-bit pixels as blue, green, red.
std::vector<uint8_t> PackRow(const BmpPicture& picture, const std::vector<uint32_t>& pixels) {
    std::vector<uint8_t> row(BmpRowBytes(picture.bitCount, picture.width), 0);
    for (size_t j = 0; j < pixels.size() && j < size_t(picture.width); ++j) {
        const uint32_t value = pixels[j];
        if (picture.bitCount == 24) {
            row[3 * j] = uint8_t(value);
            row[3 * j + 1] = uint8_t(value >> 8);
            row[3 * j + 2] = uint8_t(value >> 16);
            continue;
        }
        const size_t bits = picture.bitCount;
        for (size_t bit = 0; bit < bits; ++bit) {
            if (!((value >> (bits - 1 - bit)) & 1)) continue;
            const size_t at = j * bits + bit;
            row[at / 8] |= uint8_t(0x80 >> (at % 8));
        }
    }
    return row;
}
}  // namespace

BmpPicture Picture(uint16_t bitCount, int32_t width, std::vector<std::vector<uint32_t>> rows,
                   std::vector<uint32_t> palette) {
    BmpPicture picture;
    picture.bitCount = bitCount;
    picture.width = width;
    picture.rows = std::move(rows);
    picture.palette = std::move(palette);
    return picture;
}

size_t BmpRowBytes(uint16_t bitCount, int32_t width) { return (size_t(width) * bitCount + 31) / 32 * 4; }

std::vector<uint8_t> MakeBmp(const BmpPicture& picture) {
    const int32_t rowCount = int32_t(picture.rows.size());
    const uint32_t infoSize = uint32_t(40 + picture.extraInfoHeader.size());
    const uint32_t offBits = 14 + infoSize + uint32_t(4 * picture.palette.size());
    const size_t rowBytes = BmpRowBytes(picture.bitCount, picture.width);
    const uint32_t fileSize = offBits + uint32_t(rowBytes * size_t(rowCount));

    std::vector<uint8_t> bytes;
    bytes.push_back('B');
    bytes.push_back('M');
    Append32(bytes, fileSize);
    Append32(bytes, 0);
    Append32(bytes, offBits);
    Append32(bytes, infoSize);
    Append32(bytes, uint32_t(picture.width));
    Append32(bytes, uint32_t(picture.storeTopRowFirst ? -rowCount : rowCount));
    Append16(bytes, 1);  // planes
    Append16(bytes, picture.bitCount);
    Append32(bytes, 0);  // uncompressed
    Append32(bytes, uint32_t(rowBytes * size_t(rowCount)));
    Append32(bytes, 2835);
    Append32(bytes, 2835);
    Append32(bytes, uint32_t(picture.palette.size()));
    Append32(bytes, 0);
    bytes.insert(bytes.end(), picture.extraInfoHeader.begin(), picture.extraInfoHeader.end());
    for (uint32_t colour : picture.palette) Append32(bytes, colour & 0xFFFFFF);  // blue, green, red, 0
    for (int32_t i = 0; i < rowCount; ++i) {
        const int32_t source = picture.storeTopRowFirst ? i : rowCount - 1 - i;
        const std::vector<uint8_t> row = PackRow(picture, picture.rows[size_t(source)]);
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    return bytes;
}

void PokeLittle16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
    bytes.at(offset) = uint8_t(value);
    bytes.at(offset + 1) = uint8_t(value >> 8);
}

void PokeLittle32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) bytes.at(offset + i) = uint8_t(value >> (8 * i));
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}
