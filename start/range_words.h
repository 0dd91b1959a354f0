// The rectangle's words of RangeState, written the same way by the frame and the
// settings path.
#pragma once

#include <cstdint>

#include "pair/range_state.h"

// Words 5 to 8: X, Y, X + W, Y + H. An edge past the 32-bit range stops at its end,
// which lies past every frame, so the region keeps its meaning.
void PublishRectangle(RangeStateBlock& range, int32_t x, int32_t y, int32_t width, int32_t height);
