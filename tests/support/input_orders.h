// The orders of callbacks that a host can give, written once for both runners: natively
// with the libraries linked into our host, and under wine with the real DLLs. Each
// runner hands over its chain and the ways it reads the settings window and drives
// the panel; every case then checks the same things on both.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/filter_table.h"
#include "pair/range_state.h"
#include "testhost/emulator/host.h"

// One runner's host with start, invert and apply loaded in that order, none of them started.
struct InputOrderChain {
    Host* host;
    HostedFilter* start;  // null once a case has unloaded it
    HostedFilter* apply;
    std::string folder;  // for the case's files
    char separator;      // between the folder and a file's name
    // The file-select panels in the start filter's settings window.
    std::function<std::vector<WindowHandle>()> panels;
    std::function<int32_t(WindowHandle window)> clientHeight;
    std::function<std::string(WindowHandle panel)> label;
    // The panel's button pressed and path chosen in its file dialog with OK.
    std::function<void(WindowHandle panel, const std::string& path)> pick;
    // The start filter's block as the apply filter's query names it.
    std::function<const RangeStateBlock*()> range;
    // Where the runner can read it (natively): the record and window the apply filter is bound to.
    struct Binding {
        const FilterTable* record;
        WindowHandle window;
    };
    std::function<Binding()> bound;
    // Where the runner can tell it (under wine): the window no longer exists.
    std::function<bool(WindowHandle window)> destroyed;
};

struct InputOrderCase {
    const char* name;  // letters and digits: it names a test
    std::function<void(InputOrderChain& chain)> run;
};
const std::vector<InputOrderCase>& InputOrderCases();
