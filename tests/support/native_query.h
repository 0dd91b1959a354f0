// RangeStateQuery as the apply filter sends it, to a start filter hosted natively.
#pragma once

#include <cstdint>

#include "pair/range_state_query.h"
#include "testhost/native/native_system.h"
#include "testhost/emulator/host.h"

// The block named in the start filter's answer, null when none came. Another message may be
// sent instead, to see that it gets no answer.
inline RangeStateBlock* QueryRangeStateOf(const HostedFilter& start, uint32_t message = kRangeStateQuery) {
    RangeStateBlock* answer = nullptr;
    NativeSystemSendMessage(static_cast<NativeWindow*>(start.record.settingsWindow), message,
                            reinterpret_cast<uintptr_t>(&answer), 0);
    return answer;
}
