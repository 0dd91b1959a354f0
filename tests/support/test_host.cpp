#include "tests/support/test_host.h"

#include "apply/apply_callbacks.h"
#include "apply/start_filter_lookup.h"
#include "platform/native/native_system_control.h"
#include "start/bitmap_slots.h"
#include "start/file_select_panel.h"
#include "start/mask_builder.h"
#include "start/start_callbacks.h"
#include "start/start_controls.h"
#include "start/start_state.h"
#include "start/start_texts.h"

void ResetStartLibrary() {
    ReleaseSnapshotBuffer();
    ReleaseMaskBuffer();
    RangeState = RangeStateBlock{};
    DropHeldBitmap();
    BitmapSlots = BitmapSlotArrays{};
    CurrentSlot = 0;
    FileSelectPanel = nullptr;  // went with the settings window of the host that made it
    FilterTable* table = StartFilterTable();
    table->checkNames[start_controls::kCheckInsideOnly] = start_texts::kCheckInsideOnly;
    table->checkNames[start_controls::kCheckBitmap] = start_texts::kCheckBitmap;
}

void ResetApplyLibrary() {
    StartFilterRecord = nullptr;
    StartFilterWindow = nullptr;
    RangeStatePointer = nullptr;
}

PairHost PairHost::Make(std::initializer_list<BuiltinKind> between) {
    ResetStartLibrary();
    ResetApplyLibrary();
    native_system::AllowAllMemory();
    PairHost pair;
    pair.host = std::make_unique<Host>();
    pair.start = pair.host->AddFilter(*StartFilterTable(), "start");
    for (BuiltinKind kind : between) pair.host->AddFilter(BuiltinFilterTable(kind));
    pair.apply = pair.host->AddFilter(*ApplyFilterTable(), "apply");
    pair.host->InitAll();
    return pair;
}
