// A view of bytes, and the bounded little-endian reader of a BMP file's header fields.
#pragma once

#include <cstddef>
#include <cstdint>

struct ByteSpan {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Reads fields at offsets into a span. A field that does not lie wholly inside the span reads
// as 0 and marks the reader: no read can pass the end, whatever order the checks come in.
class LittleEndianReader {
public:
    explicit LittleEndianReader(ByteSpan bytes) : bytes_(bytes) {}

    bool Holds(uint64_t at, uint64_t count) const { return at <= bytes_.size && count <= bytes_.size - at; }
    uint16_t Read16(uint64_t at) { return uint16_t(Field(at, 2)); }
    uint32_t Read32(uint64_t at) { return Field(at, 4); }
    // True once a field past the end was asked for: whatever was read from it is not the file's.
    bool Overran() const { return overran_; }

private:
    uint32_t Field(uint64_t at, uint32_t count) {
        if (!Holds(at, count)) {
            overran_ = true;
            return 0;
        }
        uint32_t value = 0;
        for (uint32_t i = 0; i < count; ++i) value |= uint32_t(bytes_.data[at + i]) << (8 * i);
        return value;
    }

    ByteSpan bytes_;
    bool overran_ = false;
};

// Pixels of rows that the layout has checked against the file: read without a bound.
inline uint16_t ReadLittle16(const uint8_t* bytes) { return uint16_t(bytes[0] | (bytes[1] << 8)); }
inline uint32_t ReadLittle32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}
