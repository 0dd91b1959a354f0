// Everything the apply library keeps: the binding to the start filter, made at
// InitFilter through the host's filter list, and the row kernels chosen there. It points
// at what the host owns and frees nothing; RangeState's address is asked for on every
// frame and kept only for that frame. The one instance is defined beside the
// callbacks (apply_filter.cpp), which alone name it and hand its parts down.
#pragma once

#include "apply/kernels/apply_kernels.h"
#include "host/filter_table.h"
#include "pair/range_state.h"

struct ApplyLibraryState {
    FilterTable* StartFilterRecord = nullptr;  // as GetFilterByIndex returned it; null while unbound
    WindowHandle StartFilterWindow = nullptr;  // its settings window at lookup time
    // Chosen for this CPU at InitFilter; the plain kernels until then.
    ApplyKernels Kernels;
};

// The library's state; only the callbacks name it.
extern ApplyLibraryState ApplyLibrary;
