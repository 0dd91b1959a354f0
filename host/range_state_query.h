// The message by which the apply filter asks the start filter for its RangeState.
#pragma once

#include <cstdint>

constexpr uint32_t kRangeStateQuery = 0x400 + 501;  // WM_USER + 501 = 1525
static_assert(kRangeStateQuery == 1525, "RangeStateQuery is message 1525");
