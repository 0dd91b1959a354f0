// The owner of RangeState and its two buffers: the only code of the start library that
// changes the block's words, the SnapshotBuffer, the MaskBuffer and their capacities.
// Everyone else reads the block through Block() or calls a member here, so the words and
// the buffers always describe one state; a word or a capacity cannot be assigned from
// outside (tests/layering/ shows that code which tries does not compile).
#pragma once

#include <cstdint>

#include "pair/range_state.h"

enum class RegionMode;  // start/start_library.h

// The region's corner and size as the tracks give them.
struct RegionTracks {
    int32_t x, y, width, height;
};

class RangeStateWriter {
public:
    RangeStateWriter() = default;
    RangeStateWriter(const RangeStateWriter&) = delete;
    RangeStateWriter& operator=(const RangeStateWriter&) = delete;
    // Releases what this writer holds and takes the other's block and buffers, leaving the
    // other as at load. The block stays at this writer's address.
    RangeStateWriter& operator=(RangeStateWriter&& other) noexcept;

    // Read in place by the apply library: one address for as long as the writer lives.
    const RangeStateBlock& Block() const { return block_; }
    // Counts of PixelYc; -1 while there is no buffer.
    int32_t SnapshotCapacity() const { return snapshotCapacity_; }
    int32_t MaskCapacity() const { return maskCapacity_; }

    // What every frame publishes: the edit buffer's size and check boxes 0 and 1 (words 1 to 4);
    // in rectangle mode the rectangle (words 5 to 8); in mask mode the mask's corner (words 5 and
    // 6) while a MaskBuffer exists, its size staying as the last build left it. Mask mode without
    // a MaskBuffer publishes no region word: words 5 to 8 keep the last whole region. With the
    // preview off the frame's pixels (maxHeight rows of maxWidth) are then saved (TakeSnapshot).
    void PublishFrame(RegionMode mode, const RegionTracks& region, int32_t keepInside, int32_t preview,
                      const PixelYc* pixels, int32_t maxWidth, int32_t maxHeight);
    // Words 5 to 8: X, Y, X + W, Y + H. An edge past the 32-bit range stops at its end, which
    // lies past every frame, so the region keeps its meaning.
    void PublishRectangle(const RegionTracks& region);
    // The whole edit buffer (maxHeight rows of maxWidth pixels) into the SnapshotBuffer, grown
    // when the frame needs more. A frame no buffer can hold drops the old one, so that nobody
    // reads it as this frame's.
    void TakeSnapshot(const PixelYc* pixels, int32_t maxWidth, int32_t maxHeight);

    // The mask's corner into words 5 and 6 and a MaskBuffer for width x height pixels, grown
    // when it is smaller; a negative side, which only values past the tracks' bounds give,
    // counts as 0. Null when there is none: refused, no pixel to hold, or more pixels than a
    // count holds (then the old buffer is dropped too).
    PixelYc* ReserveMaskFor(const RegionTracks& region);
    // Words 7 and 8 in mask mode: the size the MaskBuffer was last built for.
    void PublishMask(int32_t width, int32_t height);
    // Mask mode ends: the MaskBuffer released and the rectangle published.
    void DropMask(const RegionTracks& rectangle);
    // Both buffers released and every word 0, as at load (ExitFilter).
    void ReleaseAll();

    // Answer to RangeStateQuery: word 0 from the host's answer (0 while the last frame had the
    // preview on), and the block's address into the word at replyAddress, which is not 0.
    void AnswerQuery(int32_t hostReportsActive, uintptr_t replyAddress);

private:
    // Grow-only buffers: the old contents are not kept; a count of 0 gets no memory,
    // and refused memory leaves the address word 0 with the capacity set.
    void ReserveSnapshotBuffer(int32_t pixelCount);
    void ReserveMaskBuffer(int32_t pixelCount);
    void ReleaseSnapshotBuffer();
    void ReleaseMaskBuffer();

    // The random call test puts faults in by hand through this, to show its checks find them.
    friend struct RangeStateFaults;

    RangeStateBlock block_{};
    int32_t snapshotCapacity_ = -1;
    int32_t maskCapacity_ = -1;
};
