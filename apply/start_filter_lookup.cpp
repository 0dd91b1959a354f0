#include "apply/start_filter_lookup.h"

#include <cstring>

#include "apply/apply_texts.h"
#include "pair/range_state_query.h"
#include "platform/platform.h"

ApplyLibraryState ApplyLibrary;

void FindStartFilter(const HostServices& services) {
    ApplyLibrary.StartFilterWindow = nullptr;
    ApplyLibrary.StartFilterRecord = nullptr;
    for (int32_t index = 0;; ++index) {
        FilterTable* candidate = services.getFilterByIndex(index);
        if (!candidate) return;
        if (candidate->name && std::strcmp(candidate->name, apply_texts::kStartFilterName) == 0) {
            ApplyLibrary.StartFilterRecord = candidate;
            ApplyLibrary.StartFilterWindow = candidate->settingsWindow;
            // No answer leaves the previous one.
            if (RangeStateBlock* answer = QueryRangeState()) ApplyLibrary.RangeStatePointer = answer;
            return;
        }
    }
}

RangeStateBlock* QueryRangeState() {
    RangeStateReply reply = nullptr;
    PlatformSendMessage(ApplyLibrary.StartFilterWindow, kRangeStateQuery, reinterpret_cast<uintptr_t>(&reply), 0);
    return reply;
}
