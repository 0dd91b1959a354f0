// Helpers for the tests that run the real DLLs in our host under wine.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "pair/range_state.h"
#include "testhost/emulator/file_paths.h"
#include "testhost/emulator/host.h"

// The built .auf files, copied beside the test program (ProgramFolder()).
std::string StartLibraryPath();
std::string ApplyLibraryPath();

HWND SettingsWindowOf(const HostedFilter* filter);
// The start filter's panel in its settings window: the child with the select button and the
// slot label; null when there is none.
HWND PanelOf(HWND settings);

// The start filter's answer to RangeStateQuery over a real SendMessageA, as the apply filter
// gets it: the block, or its eleven 32-bit words; null when no answer came.
const RangeStateBlock* QueryRangeState(HostedFilter* start);
inline const int32_t* RangeWords(HostedFilter* start) {
    return reinterpret_cast<const int32_t*>(QueryRangeState(start));
}
