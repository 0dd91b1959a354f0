/*
 * Turns a picture's description into the bytes of a BMP file, for tests that need depths, headers
 * and encodings of their choice. Picture fills in the basic fields and callers may change the rest
 * before MakeBmp lays out the file: headers, masks, palette, then pixels. All sizes and offsets
 * are worked out before the first byte is written, so they must match what is appended later. The
 * Poke functions change finished bytes in place, and WriteBytes puts them on disk.
 */
#include "tests/support/bmp_fixture.h"

#include <fstream>

namespace {
// Shifts give little endian order on any machine: 0x1234 becomes 34 12.
void Append16(std::vector<uint8_t>& bytes, uint16_t value) {
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}
void Append32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
}

// One file row: pixels packed most significant bit first, 24-bit pixels as blue, green, red.
std::vector<uint8_t> PackRow(const BmpPicture& picture, const std::vector<uint32_t>& pixels) {
    // Starting from zeros gives the padding, and also the pixels of a row shorter than the width;
    // values past the width are dropped.
    std::vector<uint8_t> row(BmpRowBytes(picture.bitCount, picture.width), 0);
    for (size_t j = 0; j < pixels.size() && j < size_t(picture.width); ++j) {
        const uint32_t value = pixels[j];
        if (picture.bitCount >= 16) {  // little endian; 24 bits: blue, green, red
            for (size_t b = 0; b < size_t(picture.bitCount / 8); ++b)
                row[picture.bitCount / 8 * j + b] = uint8_t(value >> (8 * b));
            continue;
        }
        const size_t bits = picture.bitCount;
        for (size_t bit = 0; bit < bits; ++bit) {
            if (!((value >> (bits - 1 - bit)) & 1)) continue;
            // Position of the bit in the row, counted from the left. With 4 bits, pixel 1 of value
            // 5 sets bits 5 and 7, so byte 0 gains 0x05.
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

// Rounds up to whole 4-byte units: 13 pixels of 24 bits are 312 bits, or 39 bytes, and take 40.
size_t BmpRowBytes(uint16_t bitCount, int32_t width) { return (size_t(width) * bitCount + 31) / 32 * 4; }

std::vector<uint8_t> MakeBmp(const BmpPicture& picture) {
    const int32_t rowCount = int32_t(picture.rows.size());
    std::vector<uint8_t> extra = picture.extraInfoHeader;
    std::vector<uint8_t> behind;  // masks that do not fit the header
    for (size_t i = 0; i < picture.masks.size(); ++i) {
        // The masks go into the header together or not at all: four need 16 extra bytes. The size
        // does not change in the loop, so each mask takes the same branch.
        if (extra.size() >= 4 * picture.masks.size())
            for (size_t b = 0; b < 4; ++b) extra[4 * i + b] = uint8_t(picture.masks[i] >> (8 * b));
        else
            Append32(behind, picture.masks[i]);
    }
    const uint32_t infoSize = picture.coreHeader ? 12 : uint32_t(40 + extra.size());
    const uint32_t entrySize = picture.coreHeader ? 3 : 4;
    // Masks behind the header count here but not in infoSize: a 40-byte header, three masks and no
    // palette give 14 + 40 + 12 = 66.
    const uint32_t offBits = 14 + infoSize + uint32_t(behind.size() + entrySize * picture.palette.size());
    const size_t rowBytes = BmpRowBytes(picture.bitCount, picture.width);
    // A stream replaces the rows as pixel data, while their number still sets the height.
    const size_t pixelBytes = picture.stream.empty() ? rowBytes * size_t(rowCount) : picture.stream.size();
    const uint32_t fileSize = offBits + uint32_t(pixelBytes);

    std::vector<uint8_t> bytes;
    bytes.push_back('B');
    bytes.push_back('M');
    Append32(bytes, fileSize);
    Append32(bytes, 0);
    Append32(bytes, offBits);
    Append32(bytes, infoSize);
    if (picture.coreHeader) {
        Append16(bytes, uint16_t(picture.width));
        Append16(bytes, uint16_t(rowCount));
        Append16(bytes, 1);  // planes
        Append16(bytes, picture.bitCount);
    } else {
        Append32(bytes, uint32_t(picture.width));
        // A negative height marks the top row as stored first; 3 rows become 0xFFFFFFFD. The row
        // loop below must follow the same flag.
        Append32(bytes, uint32_t(picture.storeTopRowFirst ? -rowCount : rowCount));
        Append16(bytes, 1);  // planes
        Append16(bytes, picture.bitCount);
        Append32(bytes, picture.compression);
        Append32(bytes, uint32_t(pixelBytes));
        Append32(bytes, 2835);
        Append32(bytes, 2835);
        // The true count lets a table be shorter than the depth allows, such as 3 entries for 4
        // bits.
        Append32(bytes, uint32_t(picture.palette.size()));
        Append32(bytes, 0);
        bytes.insert(bytes.end(), extra.begin(), extra.end());
        bytes.insert(bytes.end(), behind.begin(), behind.end());
    }
    for (uint32_t colour : picture.palette) {  // blue, green, red (, 0)
        for (uint32_t b = 0; b < entrySize; ++b) bytes.push_back(uint8_t(b < 3 ? colour >> (8 * b) : 0));
    }
    if (!picture.stream.empty()) {
        bytes.insert(bytes.end(), picture.stream.begin(), picture.stream.end());
        return bytes;
    }
    for (int32_t i = 0; i < rowCount; ++i) {
        // Without the flag the last row comes first: three rows are written as 2, 1, 0.
        const int32_t source = picture.storeTopRowFirst ? i : rowCount - 1 - i;
        const std::vector<uint8_t> row = PackRow(picture, picture.rows[size_t(source)]);
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    return bytes;
}

// Overwrites without growing the vector; at() throws if the offset lies past its end.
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
    // If the file could not be opened, the stream is already in a failed state, the write does
    // nothing and the result is false.
    return bool(file);
}
