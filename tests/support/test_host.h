// A host with the start and apply filters linked in, for the native unit tests.
#pragma once

#include <memory>
#include <string>

#include "apply/apply_library.h"
#include "start/start_library.h"
#include "testhost/emulator/builtin_filters.h"
#include "testhost/emulator/host.h"

// The tests that drive the callbacks through our host read the libraries' one state
// (StartLibrary, ApplyLibrary) and return it to what it is at load between hosts;
// tests of the core build a state of their own.
// Returns the start library's state to what it is at load: buffers released, the held file
// dropped, the table's check-box names as at load.
void ResetStartLibrary();
// Returns the apply library's state to what it is at load.
void ResetApplyLibrary();

// Slot slot of the hosted start library holds this name and path, as a pick or the store would leave them.
void SetHostedSlot(int32_t slot, const std::string& name, const std::string& path);

struct PairHost {
    std::unique_ptr<Host> host;
    HostedFilter* start = nullptr;
    HostedFilter* apply = nullptr;

    // start, the given filters in between, apply; InitFilter for each, in order.
    static PairHost Make(std::initializer_list<BuiltinKind> between = {});
};
