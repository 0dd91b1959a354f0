#include "tests/wine/wine_test_support.h"

#include "pair/range_state_query.h"
#include "start/resource_ids.h"

std::string StartLibraryPath() { return ProgramFolder() + "\\Velmora.auf"; }
std::string ApplyLibraryPath() { return ProgramFolder() + "\\VelmoraExe.auf"; }

bool ChainUnderWine::LoadChain(const std::string& settingsFolder, const std::vector<SlotFile>& slots) {
    chain = std::make_unique<LoadedChain>(StartLibraryPath(), ApplyLibraryPath(), settingsFolder,
                                          std::vector<BuiltinKind>{BuiltinKind::Invert}, slots);
    host = &chain->host;
    start = chain->start;
    return chain->Loaded();
}

HWND SettingsWindowOf(const HostedFilter* filter) { return static_cast<HWND>(filter->record.settingsWindow); }

HWND PanelOf(HWND settings) {
    for (HWND child = GetWindow(settings, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgItem(child, IDC_SELECT_FILE_BUTTON) && GetDlgItem(child, IDC_SLOT_LABEL)) return child;
    return nullptr;
}

const RangeStateBlock* QueryRangeState(HostedFilter* start) {
    RangeStateBlock* answer = nullptr;
    SendMessageA(SettingsWindowOf(start), kRangeStateQuery, reinterpret_cast<WPARAM>(&answer), 0);
    return answer;
}
