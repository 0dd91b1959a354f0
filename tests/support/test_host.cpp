/*
 * Returns both libraries' one state to its load values and builds hosts around it. Since Make
 * resets that state, a PairHost from an earlier call must not be used afterwards.
 */
#include "tests/support/test_host.h"

#include "apply/apply_callbacks.h"
#include "apply/start_filter_lookup.h"
#include "platform/native/native_system_control.h"
#include "start/start_callbacks.h"
#include "start/start_library.h"

void ResetStartLibrary() { ResetStartLibraryState(); }

void ResetApplyLibrary() { ResetApplyLibraryState(); }

void SetHostedSlot(int32_t slot, const std::string& name, const std::string& path) {
    // Written straight into the library's state, past the store; slot must be a valid index.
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
    // Runs last, so each InitFilter finds the whole chain listed.
    pair.host->InitAll();
    return pair;
}
