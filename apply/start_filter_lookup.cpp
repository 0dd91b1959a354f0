#include "apply/start_filter_lookup.h"

#include <cstring>

#include "pair/range_state_query.h"
#include "pair/start_filter_name.h"
#include "platform/platform.h"

void FindStartFilter(ApplyLibraryState& state, const HostServices& services) {
    state.StartFilterWindow = nullptr;
    state.StartFilterRecord = nullptr;
    for (int32_t index = 0;; ++index) {
        FilterTable* candidate = services.getFilterByIndex(index);
        if (!candidate) return;
        if (candidate->name && std::strcmp(candidate->name, kStartFilterName) == 0) {
            state.StartFilterRecord = candidate;
            state.StartFilterWindow = candidate->settingsWindow;
            // The host sees the query at start-up; every frame asks again before it reads
            // the block, so this answer is not kept.
            QueryRangeState(state.StartFilterWindow);
            return;
        }
    }
}

RangeStateBlock* QueryRangeState(WindowHandle startFilterWindow) {
    // Stays null when nobody answers. The message carries this local's address, so the receiver
    // may write to it only during the call.
    RangeStateReply reply = nullptr;
    PlatformSendMessage(startFilterWindow, kRangeStateQuery, reinterpret_cast<uintptr_t>(&reply), 0);
    return reply;
}
