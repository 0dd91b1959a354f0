// Helpers for the tests that run the real DLLs in our host under wine.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pair/range_state.h"
#include "testhost/tools/file_paths.h"
#include "testhost/emulator/host.h"
#include "tests/support/loaded_chain.h"

// The built .auf files, copied beside the test program (ProgramFolder()).
std::string StartLibraryPath();
std::string ApplyLibraryPath();

// A fixture with the DLLs in our host's chain, the invert filter between them.
class ChainUnderWine : public ::testing::Test {
protected:
    // The chain with its settings files in settingsFolder and the slots given; false when a DLL
    // cannot be loaded.
    bool LoadChain(const std::string& settingsFolder, const std::vector<SlotFile>& slots);

    std::unique_ptr<LoadedChain> chain;
    Host* host = nullptr;
    HostedFilter* start = nullptr;
};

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
