// The only code of the start library that assigns RangeState's words: what a frame
// publishes, what the settings road publishes for the rectangle or a built mask, the
// two grow-only buffers, and the answer to RangeStateQuery. Everyone else reads the
// block or calls here, so the words and the buffers always describe one state.
#pragma once

#include <cstdint>

#include "pair/range_state.h"

// Which region words 5 to 8 describe. Held once in the library's state and assigned only
// where UpdateSettings enters or leaves mask mode; frames are handed it.
enum class RegionMode { Rectangle, Mask };

// The region's corner and size as the tracks give them.
struct RegionTracks {
    int32_t x, y, width, height;
};

// What every frame publishes: the edit buffer's size and check boxes 0 and 1 (words 1 to 4);
// in rectangle mode the rectangle (words 5 to 8); in mask mode the mask's corner (words 5 and
// 6) while a MaskBuffer exists, its size staying as the last build left it. Mask mode without
// a MaskBuffer publishes no region word: words 5 to 8 keep the last whole region.
void PublishFrame(RangeStateBlock& range, RegionMode mode, const RegionTracks& region, int32_t keepInside,
                  int32_t preview, int32_t maxWidth, int32_t maxHeight);

// Words 5 to 8: X, Y, X + W, Y + H. An edge past the 32-bit range stops at its end, which
// lies past every frame, so the region keeps its meaning.
void PublishRectangle(RangeStateBlock& range, const RegionTracks& region);
// Words 5 and 6, the mask's corner, as a build places it.
void PublishMaskCorner(RangeStateBlock& range, int32_t x, int32_t y);
// Words 7 and 8 in mask mode: the size the MaskBuffer was last built for.
void PublishMaskSize(RangeStateBlock& range, int32_t width, int32_t height);

// Grow-only buffers: the old contents are not kept; a count of 0 gets no memory,
// and refused memory leaves the address word 0 with the capacity set.
void ReserveSnapshotBuffer(RangeStateBlock& range, int32_t& snapshotCapacity, int32_t pixelCount);
void ReserveMaskBuffer(RangeStateBlock& range, int32_t& maskCapacity, int32_t pixelCount);
void ReleaseSnapshotBuffer(RangeStateBlock& range, int32_t& snapshotCapacity);
void ReleaseMaskBuffer(RangeStateBlock& range, int32_t& maskCapacity);

// Answer to RangeStateQuery: word 0 from the host's answer (0 while the last frame had the
// preview on), and the block's address into the word at replyAddress, which is not 0.
void AnswerRangeStateQuery(RangeStateBlock& range, int32_t hostReportsActive, uintptr_t replyAddress);
