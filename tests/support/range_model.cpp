/*
 * Works out, one pixel at a time, the frame expected after the apply step, the mask preview, the
 * outline and the invert filter. ModelEdge bounds both the inside test and the outline test, and
 * ModelMix does the blending for ModelApply. Frames are indexed by stride while a region's mask is
 * packed at region.width, and the frame functions change a copy, so pixels between width and
 * stride come through untouched. Sizes are not checked: a frame must hold stride pixels for each
 * row.
 */
#include "tests/support/range_model.h"

#include <algorithm>
#include <cstring>

#include "testhost/emulator/colour_conversion.h"

// The two products are truncated separately before they are added, so equal inputs can lose a
// step: m = 2048 with a = b = 3 gives 1 + 1 = 2, not 3. Merging the divisions would change
// results. The sum keeps its low 16 bits and wraps instead of saturating.
int16_t ModelMix(int32_t m, int16_t a, int16_t b) {
    const int32_t fromB = (4096 - m) * int32_t(b) / 4096;  // C++ division truncates toward zero
    const int32_t fromA = m * int32_t(a) / 4096;
    return int16_t(uint16_t(uint32_t(fromA + fromB) & 0xFFFF));
}

// The sum is taken in 64 bits, so start 2147483647 plus length 1 stops at 2147483647 instead of
// overflowing.
int64_t ModelEdge(int32_t start, int32_t length) {
    return std::clamp<int64_t>(int64_t(start) + length, INT32_MIN, INT32_MAX);
}

namespace {
// Half-open on both axes: x = 2 and width = 3 cover columns 2 to 4, and a zero or negative length
// covers nothing.
bool Inside(const ModelRegion& region, int32_t row, int32_t column) {
    return column >= region.x && column < ModelEdge(region.x, region.width) && row >= region.y &&
           row < ModelEdge(region.y, region.height);
}

PixelYc Mix(int32_t m, const PixelYc& a, const PixelYc& b) {
    return PixelYc{ModelMix(m, a.y, b.y), ModelMix(m, a.cb, b.cb), ModelMix(m, a.cr, b.cr)};
}
}  // namespace

std::vector<PixelYc> ModelApply(const std::vector<PixelYc>& saved, const std::vector<PixelYc>& filtered,
                                int32_t width, int32_t height, int32_t stride, const ModelRegion& region) {
    std::vector<PixelYc> out = filtered;
    for (int32_t r = 0; r < height; ++r) {
        for (int32_t c = 0; c < width; ++c) {
            const size_t i = size_t(r) * stride + c;
            const bool inside = Inside(region, r, c);
            if (!region.mask) {
                // Check box 0 on keeps the effect inside; off keeps it outside.
                out[i] = inside == region.keepInside ? filtered[i] : saved[i];
                continue;
            }
            if (!inside) {
                out[i] = region.keepInside ? saved[i] : filtered[i];
                continue;
            }
            // With region.x = -2, frame column 0 reads mask column 2, so a region hanging off the
            // frame's edge uses only its visible part.
            const int32_t m = (*region.mask)[size_t(r - region.y) * region.width + (c - region.x)].y;
            out[i] = region.keepInside ? Mix(m, filtered[i], saved[i]) : Mix(m, saved[i], filtered[i]);
        }
    }
    return out;
}

std::vector<PixelYc> ModelMaskPreview(const std::vector<PixelYc>& frame, int32_t width, int32_t height,
                                      int32_t stride, const ModelRegion& region) {
    std::vector<PixelYc> out = frame;
    if (!region.mask) return out;
    for (int32_t r = 0; r < height; ++r) {
        for (int32_t c = 0; c < width; ++c) {
            if (!Inside(region, r, c)) continue;
            const int32_t m = (*region.mask)[size_t(r - region.y) * region.width + (c - region.x)].y;
            // With m = 1024 and check box 0 off, f is 3072, so a Y of 4096 becomes 3072.
            const int32_t f = region.keepInside ? m : 4096 - m;
            PixelYc& p = out[size_t(r) * stride + c];
            p = PixelYc{int16_t(f * p.y / 4096), int16_t(f * p.cb / 4096), int16_t(f * p.cr / 4096)};
        }
    }
    return out;
}

// The far edges lie one past the inside: x = 2 and width = 3 draw columns 2 and 5. Because both
// spans are half-open, the corner where the far row and far column meet is not on the outline.
bool ModelOnOutline(const ModelRegion& region, int32_t row, int32_t column) {
    const int64_t right = ModelEdge(region.x, region.width), bottom = ModelEdge(region.y, region.height);
    const bool onRow = (row == region.y || row == bottom) && column >= region.x && column < right;
    const bool onColumn = (column == region.x || column == right) && row >= region.y && row < bottom;
    return onRow || onColumn;
}

bool SamePixels(const std::vector<PixelYc>& a, const std::vector<PixelYc>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(PixelYc)) == 0);
}

bool SamePixel(const PixelYc& a, const PixelYc& b) { return a.y == b.y && a.cb == b.cb && a.cr == b.cr; }

std::vector<PixelYc> ModelInvertFilter(const std::vector<PixelYc>& pixels, int32_t width, int32_t height,
                                       int32_t stride) {
    std::vector<PixelYc> out = pixels;
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c) {
            PixelYc& p = out[size_t(r) * size_t(stride) + size_t(c)];
            // The casts wrap at the extremes: a Cb of -32768 stays -32768, and a Y of -32768 gives
            // 36864, stored as -28672.
            p = PixelYc{int16_t(4096 - p.y), int16_t(-p.cb), int16_t(-p.cr)};
        }
    return out;
}

PixelYc ModelOutlineInvert(const PixelYc& pixel) {
    const PixelRgb rgb = YcToRgb(pixel);
    return RgbToYc(PixelRgb{uint8_t(255 - rgb.b), uint8_t(255 - rgb.g), uint8_t(255 - rgb.r)});
}
