#include "apply/start_filter_lookup.h"

#include <cstring>

#include "apply/apply_texts.h"
#include "pair/range_state_query.h"
#include "platform/platform.h"

FilterTable* StartFilterRecord = nullptr;
WindowHandle StartFilterWindow = nullptr;
RangeStateBlock* RangeStatePointer = nullptr;

void FindStartFilter(const HostServices& services) {
    StartFilterWindow = nullptr;
    StartFilterRecord = nullptr;
    for (int32_t index = 0;; ++index) {
        FilterTable* candidate = services.getFilterByIndex(index);
        if (!candidate) return;
        if (candidate->name && std::strcmp(candidate->name, apply_texts::kStartFilterName) == 0) {
            StartFilterRecord = candidate;
            StartFilterWindow = candidate->settingsWindow;
            // No answer leaves the previous one.
            if (RangeStateBlock* answer = QueryRangeState()) RangeStatePointer = answer;
            return;
        }
    }
}

RangeStateBlock* QueryRangeState() {
    RangeStateReply reply = nullptr;
    PlatformSendMessage(StartFilterWindow, kRangeStateQuery, reinterpret_cast<uintptr_t>(&reply), 0);
    return reply;
}
