// A plain per-pixel model of what the pair does to one frame, written apart
// from the filters' row passes so that tests can compare the two.
#pragma once

#include <cstdint>
#include <vector>

#include "host/filter_table.h"

struct ModelRegion {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool keepInside = true;                 // check box 0
    const std::vector<PixelYc>* mask = nullptr;  // width x height weights (mask mode) or null (rectangle)
};

// The far edge of a rectangle's side, start + length, stopped at the 32-bit range's ends
// as the start filter publishes it.
int64_t ModelEdge(int32_t start, int32_t length);

// A mix of two components by weight m of the first: (4096 − m)·b / 4096 + m·a / 4096.
int16_t ModelMix(int32_t m, int16_t a, int16_t b);

// The frame the apply filter leaves: saved is the frame as the start filter saw
// it, filtered as the filters in between left it; both have the same stride.
std::vector<PixelYc> ModelApply(const std::vector<PixelYc>& saved, const std::vector<PixelYc>& filtered,
                                int32_t width, int32_t height, int32_t stride, const ModelRegion& region);

// The start filter's mask preview of frame.
std::vector<PixelYc> ModelMaskPreview(const std::vector<PixelYc>& frame, int32_t width, int32_t height,
                                      int32_t stride, const ModelRegion& region);

// Whether (row, column) lies on the rectangle's outline: rows y and y + height,
// columns x and x + width, each edge as long as the rectangle.
bool ModelOnOutline(const ModelRegion& region, int32_t row, int32_t column);

// Byte for byte, and of the same size.
bool SamePixels(const std::vector<PixelYc>& a, const std::vector<PixelYc>& b);
bool SamePixel(const PixelYc& a, const PixelYc& b);

// What the built-in invert filter between the two makes of a frame: 4096 - Y, -Cb and -Cr inside
// width x height, every pixel past them as it was.
std::vector<PixelYc> ModelInvertFilter(const std::vector<PixelYc>& pixels, int32_t width, int32_t height,
                                       int32_t stride);

// The outline preview's inversion of one pixel: to RGB through the host's conversion, blue, green and
// red each inverted, and back.
PixelYc ModelOutlineInvert(const PixelYc& pixel);
