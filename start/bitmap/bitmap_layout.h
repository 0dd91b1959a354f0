// The judgement of a BMP file's bytes for the mask, apart from the pixel decode: what its
// headers announce, checked against its bytes before anything is read, and why it is refused.
#pragma once

#include <cstdint>

#include "host/host_services.h"
#include "start/bitmap/byte_reader.h"
#include "start/bitmap/run_lengths.h"

enum class PixelEncoding : uint8_t {
    Indexed,  // 1, 2, 4 or 8 bits per pixel, each a colour-table index
    Rle8,     // run-length coded 8-bit indices
    Rle4,     // run-length coded 4-bit indices
    Rgb24,    // blue, green, red
    Masked,   // 16 or 32 bits per pixel, channels picked by bit masks
};

// One colour channel of a masked pixel: (pixel >> shift) & (2^bits - 1).
struct ChannelMask {
    uint32_t shift = 0;
    uint32_t bits = 0;
};

// Places where a walk of a run-length stream may begin anew, nothing carried over from the rows before:
// file row rows[i] (bottom row 0) begins offsets[i] bytes into the stream, rows ascending, at most one
// place in every (rows / kMax, rounded up) rows. Recorded while the index check walks the stream; none
// when it does not, and a walk from the stream's start is the same.
struct RunLengthWaypoints {
    static constexpr uint32_t kMax = 2048;
    uint32_t count = 0;
    int32_t rows[kMax] = {};
    uint64_t offsets[kMax] = {};
};

// The picture as a file's headers announce it, once checked against the file's bytes.
struct BitmapLayout {
    int32_t width = 0;         // biWidth
    int32_t rows = 0;          // |biHeight|
    bool topRowFirst = false;  // a negative biHeight stores the top row first
    uint16_t bitCount = 0;     // biBitCount
    uint64_t rowStride = 0;    // bytes per file row, a multiple of 4; 0 for run-length coded rows
    PixelEncoding encoding = PixelEncoding::Indexed;
    uint64_t pixelOffset = 0;      // bfOffBits: the rows, or the run-length stream up to the file's end
    uint64_t tableOffset = 0;      // colour-table entry 0: 14 + the info header's size, masks included
    uint32_t tableEntrySize = 4;   // 3 behind a 12-byte header
    uint32_t tableEntries = 0;     // biClrUsed when set and at most 2^bits, else 2^bits; 0 without a table
    ChannelMask red, green, blue;  // Masked only
    RunLengthWaypoints waypoints;  // Rle8 and Rle4 only
};

// Colour index of pixel j of an uncompressed row of 1, 2, 4 or 8 bits: the most significant bits come first.
inline uint32_t ColourIndexInRow(const uint8_t* row, uint32_t bitCount, uint64_t j) {
    const uint64_t bit = j * bitCount;
    const uint32_t shift = 8 - bitCount - uint32_t(bit % 8);
    return (row[bit / 8] >> shift) & ((1u << bitCount) - 1);
}

// Bytes per file row for a depth and width, rounded up to a multiple of 4; 0 for depths that do not exist.
uint64_t BitmapRowStride(uint32_t bitCount, uint32_t width);

// Why a file is not taken, None when it is. CannotOpen is the file step's: the file is passed over
// quietly. Every other reason is the parse's, a file that is no BMP whose picture can be read here.
enum class BitmapRefusal : uint8_t {
    None,
    CannotOpen,         // missing, no file on disk, no access, a read that fails or falls short, no memory
    NotABitmap,         // no "BM" at byte 0
    Truncated,          // a header, the masks, a pixel row or the colour table's first entry past the file's end
    UnknownHeader,      // an info header of neither 12 nor at least 40 bytes, or too short to hold its masks
    NoPicture,          // a width or height of 0, a negative width, or 2^31 rows
    UnreadDepth,        // bits per pixel that nothing here reads
    UnreadCompression,  // JPEG, PNG, an unknown one, one the depth does not take, run lengths stored top row first
    BadMasks,           // channel masks empty, overlapping, with a gap or wider than the pixel
    IndexPastTable,     // a pixel names a colour-table entry that lies past the file's end
};

// The whole judgement of a file's bytes: the magic, then the headers against the bytes, and the layout
// when the file can be decoded: no byte that the decode reads (a pixel row, a colour-table entry a pixel
// names) lies past the file's end. The layout is untouched unless None is returned.
// bytes: the whole file, from its first byte.
BitmapRefusal ParseBitmap(ByteSpan bytes, BitmapLayout* layout);
