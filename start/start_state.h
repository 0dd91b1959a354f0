// The start library's state that other parts of the pair read: RangeState and
// the capacities of its two grow-only buffers. Owned by start_state.cpp.
#pragma once

#include <cstdint>

#include "pair/range_state.h"

extern RangeStateBlock RangeState;

// Counts of PixelYc; -1 while there is no buffer.
extern int32_t SnapshotCapacity;
extern int32_t MaskCapacity;

// Calls counted so that a call that waited in a modal loop can tell what ran meanwhile.
extern uint32_t UpdateSettingsCalls;
extern uint32_t ExitFilterCalls;

// Grow-only buffers: the old contents are not kept; a count of 0 gets no memory,
// and refused memory leaves the address word 0 with the capacity set.
void ReserveSnapshotBuffer(int32_t pixelCount);
void ReserveMaskBuffer(int32_t pixelCount);
void ReleaseSnapshotBuffer();
void ReleaseMaskBuffer();

// Answer to RangeStateQuery: store RangeState's address at replyAddress.
void AnswerRangeStateQuery(int32_t hostReportsActive, uintptr_t replyAddress);
