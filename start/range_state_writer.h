// What the start library writes into RangeState beyond the frame's words: the
// rectangle, the two grow-only buffers, and the answer to RangeStateQuery.
#pragma once

#include <cstdint>

#include "pair/range_state.h"

// Words 5 to 8: X, Y, X + W, Y + H, written the same way by the frame and the settings path.
// An edge past the 32-bit range stops at its end, which lies past every frame, so the region
// keeps its meaning.
void PublishRectangle(RangeStateBlock& range, int32_t x, int32_t y, int32_t width, int32_t height);

// Grow-only buffers: the old contents are not kept; a count of 0 gets no memory,
// and refused memory leaves the address word 0 with the capacity set.
void ReserveSnapshotBuffer(RangeStateBlock& range, int32_t& snapshotCapacity, int32_t pixelCount);
void ReserveMaskBuffer(RangeStateBlock& range, int32_t& maskCapacity, int32_t pixelCount);
void ReleaseSnapshotBuffer(RangeStateBlock& range, int32_t& snapshotCapacity);
void ReleaseMaskBuffer(RangeStateBlock& range, int32_t& maskCapacity);

// Answer to RangeStateQuery: store the block's address at replyAddress.
void AnswerRangeStateQuery(RangeStateBlock& range, int32_t hostReportsActive, uintptr_t replyAddress);
