/*
 * Publishes the region into the range block for each frame, then either copies the frame into the
 * snapshot or draws a preview on it. Publishing has to come first, because both previews take
 * their position and size from the range block and not from the settings. Which preview is drawn
 * depends on the mask mode and on whether a mask buffer exists.
 */
#include "start/frame_snapshot.h"

#include <algorithm>
#include <cstring>

#include "start/kernels/mask_preview.h"
#include "start/range_state_writer.h"

namespace {
// While a MaskBuffer exists, words 7 and 8 are its size, whatever check box 2 says now:
// only UpdateSettings changes the mode, so they always describe the buffer the apply
// filter reads.
bool FrameIsInRectangleMode(const RangeStateBlock& range, const StartSettings& settings) {
    return settings.maskMode == 0 && !range.mask;
}
}  // namespace

void PublishRange(RangeStateBlock& range, const StartSettings& settings, const EditFrame& frame) {
    range.maxWidth = frame.maxWidth;
    range.maxHeight = frame.maxHeight;
    if (FrameIsInRectangleMode(range, settings)) {
        PublishRectangle(range, settings.x, settings.y, settings.width, settings.height);
    } else {
        // Only the position moves here: right and bottom stay as they are, because DrawMaskPreview
        // reads them as the mask's width and height.
        range.left = settings.x;
        range.top = settings.y;
    }
    range.keepInside = settings.keepInside;
    range.preview = settings.preview;
}

void TakeSnapshot(RangeStateBlock& range, int32_t& snapshotCapacity, const EditFrame& frame) {
    // The 64-bit product keeps 50000 x 50000 = 2500000000 from wrapping, so the limit below can
    // refuse it. The sign tests catch two negative sizes, whose product would be positive.
    int64_t count = int64_t(frame.maxHeight) * frame.maxWidth;
    if (frame.maxWidth < 0 || frame.maxHeight < 0 || count > INT32_MAX) {
        // No buffer can hold this frame: drop the old one so nobody reads it as this frame's.
        ReleaseSnapshotBuffer(range, snapshotCapacity);
        return;
    }
    int32_t pixelCount = int32_t(count);
    // The buffer only grows here; a smaller frame reuses it and fills just its start.
    if (pixelCount > snapshotCapacity) ReserveSnapshotBuffer(range, snapshotCapacity, pixelCount);
    if (range.snapshot && pixelCount > 0)
        std::memcpy(range.snapshot, frame.pixels, size_t(pixelCount) * sizeof(PixelYc));
}

namespace {
void InvertPixel(PixelYc& pixel, const ColourConversions& convert) {
    PixelRgb rgb{};
    convert.toRgb(&rgb, &pixel, 1);
    rgb.b = uint8_t(~rgb.b);
    rgb.g = uint8_t(~rgb.g);
    rgb.r = uint8_t(~rgb.r);
    convert.toYc(&pixel, &rgb, 1);
}
}  // namespace

// With x 2, y 1, right 4 and bottom 3, the top edge takes columns 2 and 3, the left side row 2,
// the right side rows 1 and 2 at column 4, and the bottom edge columns 2 and 3.
void DrawRectangleOutline(const EditFrame& frame, const RangeStateBlock& range, const ColourConversions& convert) {
    const int32_t x = range.left, y = range.top, right = range.right, bottom = range.bottom;
    auto invert = [&](int32_t row, int32_t column) {
        // Clipping goes by the visible size, while the index below steps by maxWidth, the buffer's
        // row length.
        if (row < 0 || column < 0 || row >= frame.height || column >= frame.width) return;
        InvertPixel(frame.pixels[int64_t(row) * frame.maxWidth + column], convert);
    };
    // Each outline pixel is inverted once, also where two edges meet.
    for (int32_t c = x; c < right && c < frame.width; ++c) invert(y, c);
    for (int32_t r = y; r < bottom && r < frame.height; ++r) {
        if (!(r == y && x < right)) invert(r, x);
        if (right != x) invert(r, right);
    }
    // When bottom equals y the top edge has already done this row, and a second inversion would
    // undo it.
    if (bottom != y)
        for (int32_t c = x; c < right && c < frame.width; ++c) invert(bottom, c);
}

namespace {
MaskPreviewRowFn& ActivePreviewRow() {
    static MaskPreviewRowFn previewRow = SelectMaskPreviewRow(ConfiguredKernelLevel());
    return previewRow;
}
}  // namespace

void UseMaskPreviewKernel(KernelLevel level) { ActivePreviewRow() = SelectMaskPreviewRow(level); }

void DrawMaskPreview(const EditFrame& frame, const RangeStateBlock& range) {
    if (!range.mask) return;
    const int32_t maskWidth = range.right, maskHeight = range.bottom;
    if (range.left < 0 || range.top < 0 || maskWidth <= 0) return;
    // A mask 100 wide at left 600 in a frame 640 wide gives 40 columns. The mask pointer still
    // steps by the full 100 for each row.
    const int64_t columns = std::min<int64_t>(maskWidth, int64_t(frame.width) - range.left);
    if (columns <= 0) return;
    const MaskPreviewRowFn previewRow = ActivePreviewRow();
    const bool keepWhite = range.keepInside != 0;
    for (int32_t j = 0; j < maskHeight && int64_t(range.top) + j < frame.height; ++j) {
        PixelYc* row = frame.pixels + (int64_t(range.top) + j) * frame.maxWidth + range.left;
        previewRow(row, range.mask + int64_t(j) * maskWidth, int32_t(columns), keepWhite);
    }
}

void ProcessStartFrame(RangeStateBlock& range, int32_t& snapshotCapacity, const StartSettings& settings,
                       const EditFrame& frame, const ColourConversions& convert) {
    PublishRange(range, settings, frame);
    // With preview off the frame's pixels stay unchanged; with it on, the snapshot is left as it
    // was.
    if (settings.preview == 0)
        TakeSnapshot(range, snapshotCapacity, frame);
    else if (FrameIsInRectangleMode(range, settings))
        DrawRectangleOutline(frame, range, convert);
    else
        DrawMaskPreview(frame, range);
}
