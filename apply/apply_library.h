// Everything the apply library keeps: the binding to the start filter, made at
// InitFilter through the host's filter list. Owned by start_filter_lookup.cpp; it
// points at what the host and the start library own, and frees nothing.
#pragma once

#include "host/filter_table.h"
#include "pair/range_state.h"

struct ApplyLibraryState {
    FilterTable* StartFilterRecord = nullptr;  // as GetFilterByIndex returned it; null while unbound
    WindowHandle StartFilterWindow = nullptr;  // its settings window at lookup time
    RangeStateBlock* RangeStatePointer = nullptr;  // the start filter's last answer
};

extern ApplyLibraryState ApplyLibrary;

// Back to the state at load. For tests.
inline void ResetApplyLibraryState() { ApplyLibrary = ApplyLibraryState{}; }
