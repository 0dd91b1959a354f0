/*
 * Puts the state shared by all hosts in the process back to its starting point and builds a host
 * with both filters on top of it. The resets come before AddFilter, so nothing of an earlier host
 * reaches the new one.
 */
#include "tests/support/test_host.h"

#include "apply/apply_callbacks.h"
#include "apply/start_filter_lookup.h"
#include "testhost/native/native_system_control.h"
#include "pair/start_controls.h"
#include "start/range_state_writer.h"
#include "start/start_callbacks.h"
#include "start/start_library.h"
#include "start/start_texts.h"

void ResetStartLibrary() {
    StartLibrary = StartLibraryState{};  // the buffers released
    // The names sit in the filter table, outside StartLibrary, so the assignment above leaves them
    // alone; a host that ended in mask mode would otherwise pass its names on.
    const char** names = StartFilterTable()->checkNames;
    names[start_controls::kCheckInsideOnly] = start_texts::kCheckInsideOnly;
    names[start_controls::kCheckBitmap] = start_texts::kCheckBitmap;
}

void ResetApplyLibrary() { ApplyLibrary = ApplyLibraryState{}; }

void SetHostedSlot(int32_t slot, const std::string& name, const std::string& path) {
    StartLibrary.BitmapSlots.fileNames[slot] = name;
    StartLibrary.BitmapSlots.filePaths[slot] = path;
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
