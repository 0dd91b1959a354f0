// The pair loaded from its built libraries into our host, the way the editor loads
// them: the same set-up for the library tests natively and for the DLLs under wine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testhost/emulator/builtin_filters.h"
#include "testhost/emulator/host.h"

// A slot of the start filter as its settings file holds it.
struct SlotFile {
    int32_t slot;
    std::string name, path;
};

// start, the host's filters in between, apply; the slots saved in the start filter's
// store before InitFilter reads them, then InitFilter for each in order. Nothing is
// initialised when a library cannot be loaded (Loaded() says so).
class LoadedChain {
public:
    // settingsFolder as for Host: "" keeps the settings files in memory.
    LoadedChain(const std::string& startPath, const std::string& applyPath, const std::string& settingsFolder = "",
                const std::vector<BuiltinKind>& between = {BuiltinKind::Invert},
                const std::vector<SlotFile>& slots = {});
    ~LoadedChain();  // ExitFilter of every filter still listed
    LoadedChain(const LoadedChain&) = delete;
    LoadedChain& operator=(const LoadedChain&) = delete;

    bool Loaded() const { return start && apply; }

    Host host;
    HostedFilter* start = nullptr;
    HostedFilter* apply = nullptr;
};

// The table a loaded filter came from is its library's own: every call of the export
// gives the one table, a second load of the same file gives the same library, export and
// table, the table lies in the library's image beside its export, and the host's record
// was copied from it.
void ExpectTheLibrarysOwnTable(const HostedFilter& filter);
