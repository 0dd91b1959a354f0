// BMP header parsing and pixel decoding for the mask, apart from any host record:
// the colour conversion comes in as the host's function.
#pragma once

#include <cstdint>

#include "host/host_services.h"
#include "start/bitmap_file.h"

// The picture as the held file's headers announce it, once checked against the file's bytes.
struct BitmapLayout {
    int32_t width = 0;         // biWidth
    int32_t rows = 0;          // |biHeight|
    bool topRowFirst = false;  // a negative biHeight stores the top row first
    uint16_t bitCount = 0;     // biBitCount
    uint64_t rowStride = 0;    // bytes per file row, a multiple of 4
};

// Bytes per file row for a depth and width, rounded up to a multiple of 4; 0 for depths whose rows are not read.
uint64_t BitmapRowStride(uint32_t bitCount, uint32_t width);

// False when the picture is empty, its decoded image's size cannot be expressed, or a byte that the
// decode would read (a pixel row, a colour-table entry a pixel names) lies past the file's end.
bool ReadBitmapLayout(const BitmapFile& file, BitmapLayout* layout);

// image: layout.width x layout.rows PixelYc, top row first. The layout must come from ReadBitmapLayout.
void DecodeBitmap(const BitmapFile& file, const BitmapLayout& layout, PixelYc* image, ConvertRgbToYcFn convert);
