// The binding to the start filter, made at InitFilter through the host's
// filter list and RangeStateQuery.
#pragma once

#include "apply/apply_library.h"
#include "host/host_services.h"

// Binds the first filter named as the start filter and sends it RangeStateQuery.
void FindStartFilter(ApplyLibraryState& state, const HostServices& services);

// The start filter's answer to RangeStateQuery through its settings window: its RangeState's
// address, null when none came (no window, or a window that does not answer).
RangeStateBlock* QueryRangeState(WindowHandle startFilterWindow);
