#include "apply/start_filter_lookup.h"

#include <cstring>

#include "apply/apply_texts.h"
#include "host/range_state_query.h"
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
            QueryRangeState();
            return;
        }
    }
}

void QueryRangeState() {
    PlatformSendMessage(StartFilterWindow, kRangeStateQuery, reinterpret_cast<uintptr_t>(&RangeStatePointer), 0);
}
