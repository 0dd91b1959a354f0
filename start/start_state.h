// RangeState's two grow-only buffers and the answer to RangeStateQuery.
#pragma once

#include <cstdint>

#include "start/start_library.h"

// Grow-only buffers: the old contents are not kept; a count of 0 gets no memory,
// and refused memory leaves the address word 0 with the capacity set.
void ReserveSnapshotBuffer(int32_t pixelCount);
void ReserveMaskBuffer(int32_t pixelCount);
void ReleaseSnapshotBuffer();
void ReleaseMaskBuffer();

// Answer to RangeStateQuery: store RangeState's address at replyAddress.
void AnswerRangeStateQuery(int32_t hostReportsActive, uintptr_t replyAddress);
