/*
 * Handles one frame: the mode is chosen, the region and frame size are published, and then, only
 * with the preview on, the region is drawn into the edit buffer. Both drawing functions read the
 * region back from the published block rather than from the controls, so publishing has to come
 * first. In mask mode without a MaskBuffer the preview leaves the picture untouched.
 */
#include "start/start_frame.h"

#include <algorithm>
#include <cstring>

namespace {
// Complements the three colour bytes by way of RGB. A second pass over the same pixel would
// roughly undo the first, so callers must visit it once.
void InvertPixel(PixelYc& pixel, const ColourConversions& convert) {
    PixelRgb rgb{};
    convert.toRgb(&rgb, &pixel, 1);
    rgb.b = uint8_t(~rgb.b);
    rgb.g = uint8_t(~rgb.g);
    rgb.r = uint8_t(~rgb.r);
    convert.toYc(&pixel, &rgb, 1);
}
}  // namespace

void DrawRectangleOutline(const EditFrame& frame, const RangeStateBlock& range, const ColourConversions& convert) {
    const int64_t x = range.left, y = range.top, right = range.right, bottom = range.bottom;
    auto invert = [&](int64_t row, int64_t column) {
        if (row < 0 || column < 0 || row >= frame.height || column >= frame.width) return;
        InvertPixel(frame.pixels[row * frame.maxWidth + column], convert);
    };
    // The loops run over the rows and columns inside the frame only, whatever the edges.
    const int64_t firstColumn = std::max<int64_t>(x, 0), endColumn = std::min<int64_t>(right, frame.width);
    const int64_t firstRow = std::max<int64_t>(y, 0), endRow = std::min<int64_t>(bottom, frame.height);
    // Each outline pixel is inverted once, also where two edges meet.
    for (int64_t c = firstColumn; c < endColumn; ++c) invert(y, c);
    for (int64_t r = firstRow; r < endRow; ++r) {
        // The top row already inverted this corner, unless the width is 0 and that loop ran over
        // no column.
        if (!(r == y && x < right)) invert(r, x);
        if (right != x) invert(r, right);
    }
    if (bottom != y)
        for (int64_t c = firstColumn; c < endColumn; ++c) invert(bottom, c);
}

void DrawMaskPreview(const EditFrame& frame, const RangeStateBlock& range, MaskPreviewRowFn previewRow) {
    if (!range.mask) return;
    // In mask mode these words hold the mask's size, not edges.
    const int32_t maskWidth = range.right, maskHeight = range.bottom;
    if (range.left < 0 || range.top < 0 || maskWidth <= 0) return;
    const int64_t columns = std::min<int64_t>(maskWidth, int64_t(frame.width) - range.left);
    if (columns <= 0) return;
    const bool keepWhite = range.keepInside != 0;
    // Zero or negative when the mask starts below the frame; the loop then does nothing.
    const int64_t rows = std::min<int64_t>(maskHeight, int64_t(frame.height) - range.top);
    for (int64_t j = 0; j < rows; ++j) {
        PixelYc* row = frame.pixels + (range.top + j) * frame.maxWidth + range.left;
        // Mask rows stay maskWidth apart even when clipped: at left 600 in a 640-wide frame, a
        // 100-wide mask draws 40 columns but steps 100.
        previewRow(row, range.mask + j * maskWidth, int32_t(columns), keepWhite);
    }
}

RegionMode FrameMode(const RangeStateBlock& range, const ControlValues& controls) {
    if (range.mask) return RegionMode::Mask;
    return controls.maskMode == 1 ? RegionMode::Mask : RegionMode::Rectangle;
}

void ProcessStartFrame(RangeStateWriter& range, MaskPreviewRowFn previewRow, const ControlValues& controls,
                       const EditFrame& frame, const ColourConversions& convert) {
    const RegionMode mode = FrameMode(range.Block(), controls);
    range.PublishFrame(mode, RegionTracks{controls.x, controls.y, controls.width, controls.height},
                       controls.keepInside, controls.preview, frame.pixels, frame.maxWidth, frame.maxHeight);
    if (controls.preview == 0) return;  // the frame was saved
    if (mode == RegionMode::Rectangle)
        DrawRectangleOutline(frame, range.Block(), convert);
    else
        DrawMaskPreview(frame, range.Block(), previewRow);
}
