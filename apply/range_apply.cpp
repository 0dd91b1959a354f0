/*
 * Restores or blends one frame from the saved pixels. ApplyRange picks the case from the mask and
 * keepInside, bundles block, frame and restore kernels in a Rows, and hands it to one of three
 * passes. Rows finds the pixels in both buffers and clips restores to the area they share, while
 * Blend clips the area it blends itself. The restores without a mask take right and bottom as
 * exclusive edges; Blend takes them as the mask's width and height.
 */
#include "apply/range_apply.h"

#include <algorithm>
#include <cstdint>

namespace {
// Keeps references to the caller's block and frame, so it must not outlive the ApplyRange call
// that builds it.
struct Rows {
    const RangeStateBlock& range;
    const ApplyFrame& frame;
    RestoreKernels restore;

    PixelYc* FramePixel(int64_t row, int64_t column) const { return frame.pixels + row * frame.stride + column; }
    const PixelYc* SavedPixel(int64_t row, int64_t column) const {
        return range.snapshot + row * range.maxWidth + column;
    }
    // Columns every pass may touch: inside the frame and inside the snapshot.
    int64_t ColumnLimit() const { return std::min<int64_t>(frame.width, range.maxWidth); }
    int64_t RowLimit() const { return std::min<int64_t>(frame.height, range.maxHeight); }

    // Clips columns only: the caller must pass a row from 0 up to, but not including, RowLimit. An
    // empty or reversed span copies nothing.
    void RestoreColumns(int64_t row, int64_t first, int64_t end) const {
        first = std::max<int64_t>(first, 0);
        end = std::min<int64_t>(end, ColumnLimit());
        if (end > first) restore.row(FramePixel(row, first), SavedPixel(row, first), int32_t(end - first));
    }
    // The rows first to end, columns first to end, clipped: one run where they
    // are whole rows of equal strides, which lie back to back in both buffers.
    void RestoreBlock(int64_t rowFirst, int64_t rowEnd, int64_t columnFirst, int64_t columnEnd) const {
        rowFirst = std::max<int64_t>(rowFirst, 0);
        rowEnd = std::min<int64_t>(rowEnd, RowLimit());
        if (rowEnd <= rowFirst) return;
        const int64_t columns = ColumnLimit(), count = (rowEnd - rowFirst) * columns;
        const bool large = count * int64_t(sizeof(PixelYc)) > kStreamedRestoreBytes;
        const RestoreRowFn copy = large ? restore.streamedRow : restore.row;
        const bool wholeRows = columnFirst <= 0 && columnEnd >= columns;
        // The kernels take a 32-bit count, so a larger block goes row by row below. A single call
        // also spares the streamed kernel its edges and fence on each row.
        if (wholeRows && columns == frame.stride && columns == range.maxWidth && count <= INT32_MAX) {
            copy(FramePixel(rowFirst, 0), SavedPixel(rowFirst, 0), int32_t(count));
            return;
        }
        columnFirst = std::max<int64_t>(columnFirst, 0);
        columnEnd = std::min<int64_t>(columnEnd, columns);
        if (columnEnd <= columnFirst) return;
        for (int64_t r = rowFirst; r < rowEnd; ++r)
            copy(FramePixel(r, columnFirst), SavedPixel(r, columnFirst), int32_t(columnEnd - columnFirst));
    }
    void RestoreFullRows(int64_t first, int64_t end) const { RestoreBlock(first, end, 0, ColumnLimit()); }
};

void InsideRestore(const Rows& rows) {
    const RangeStateBlock& range = rows.range;
    rows.RestoreBlock(range.top, range.bottom, range.left, range.right);
}

void OutsideRestore(const Rows& rows) {
    const RangeStateBlock& range = rows.range;
    rows.RestoreFullRows(0, range.top);
    const int64_t end = std::min<int64_t>(rows.RowLimit(), range.bottom);
    for (int64_t r = std::max<int32_t>(range.top, 0); r < end; ++r) {
        rows.RestoreColumns(r, 0, range.left);
        // With right below left, say left 100 and right 40, this starts at 100, where the span
        // before ended: the whole row is restored, each pixel once. The rows below the rectangle
        // are treated the same way.
        rows.RestoreColumns(r, std::max(range.right, range.left), rows.ColumnLimit());
    }
    rows.RestoreFullRows(std::max(range.bottom, range.top), rows.RowLimit());
}

// The mask rectangle starts at (left, top) and is right x bottom pixels.
void Blend(const Rows& rows, BlendRowFn blendRow, bool restoreOutside) {
    const RangeStateBlock& range = rows.range;
    const int64_t left = range.left, top = range.top, maskWidth = range.right, maskHeight = range.bottom;
    // The mask is read from its first pixel at (left, top), with no offset for a part cut off
    // there, so a negative origin leaves the whole frame untouched.
    if (left < 0 || top < 0 || maskWidth < 0 || maskHeight < 0) return;
    const int64_t rowEnd = std::min<int64_t>(top + maskHeight, rows.RowLimit());
    // Clipping shortens the blended span, not the mask's stride: with left 600, maskWidth 200 and
    // a limit of 720, 120 pixels are blended per row, yet the mask still advances by 200.
    const int64_t columnEnd = std::min<int64_t>(left + maskWidth, rows.ColumnLimit());
    BlendRowGuess guess;
    guess.streamCopies = (rowEnd - top) * (columnEnd - left) * int64_t(sizeof(PixelYc)) > kStreamedBlendBytes;
    for (int64_t r = top; r < rowEnd; ++r) {
        if (columnEnd > left)
            blendRow(rows.FramePixel(r, left), rows.SavedPixel(r, left), range.mask + (r - top) * maskWidth,
                     int32_t(columnEnd - left), guess);
        // Outside its rectangle the mask counts as 0. White kept then gives the saved pixel, which
        // must be copied; white restored gives the frame's own, so nothing is left to do.
        if (restoreOutside) {
            rows.RestoreColumns(r, 0, left);
            rows.RestoreColumns(r, left + maskWidth, rows.ColumnLimit());
        }
    }
    if (restoreOutside) {
        rows.RestoreFullRows(0, top);
        rows.RestoreFullRows(top + maskHeight, rows.RowLimit());
    }
}

}  // namespace

ApplyCase ChooseApplyCase(const RangeStateBlock& range) {
    if (range.mask) return range.keepInside ? ApplyCase::WhiteKeptBlend : ApplyCase::WhiteRestoredBlend;
    return range.keepInside ? ApplyCase::OutsideRestore : ApplyCase::InsideRestore;
}

void ApplyRange(const RangeStateBlock& range, const ApplyFrame& frame, const ApplyKernels& kernels) {
    if (!range.snapshot || range.maxWidth <= 0 || range.maxHeight <= 0) return;
    const BlendKernels& blend = kernels.blend;
    const Rows rows{range, frame, kernels.restore};
    switch (ChooseApplyCase(range)) {
        case ApplyCase::InsideRestore: InsideRestore(rows); break;
        case ApplyCase::OutsideRestore: OutsideRestore(rows); break;
        case ApplyCase::WhiteKeptBlend: Blend(rows, blend.whiteKept, true); break;
        case ApplyCase::WhiteRestoredBlend: Blend(rows, blend.whiteRestored, false); break;
    }
}
