// The random calls' driver, shared by the files that hold its jobs: the run, window
// messages and the file button (call_driver.cpp), the settings calls (settings_calls.cpp),
// scenes, chains, starts and ends (scenes.cpp), the modal loops' handlers
// (modal_loops.cpp), frames and their model (frames.cpp). The file pool, the settings
// prediction and the reports are rooms of their own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "simd/kernel_level.h"
#include "start/control_values.h"
#include "testhost/emulator/host.h"
#include "testhost/native/native_system_control.h"
#include "tests/support/call_generator.h"
#include "tests/support/calls/call_report.h"
#include "tests/support/calls/file_pool.h"
#include "tests/support/calls/random_draws.h"
#include "tests/support/calls/settings_prediction.h"
#include "tests/support/whole_state.h"

enum class FilterKind { Start, Decoy, Invert, Apply };
enum class Scene { Standard, ApplyFirst, DecoyFirst, SecondStartAfter, SecondStartFirst };

struct Member {
    HostedFilter* filter;
    FilterKind kind;
};

struct CallRunner::Driver {
    Driver(const std::string& folder, uint32_t seed, KernelLevel level);
    ~Driver();

    // ---- the run (call_driver.cpp) ----
    bool Step();
    void CheckNow(const std::string& when);
    CallFigures Figures() const;
    void RunNested(int count);
    void Trace(const std::string& line) { report.Trace(line, figures.operations, depth); }
    void Fault(const std::string& what) { report.Fault(what, figures.operations, depth, figures); }

    // The block the apply filter reads, as the query names it.
    static const RangeStateBlock& Block();
    // The panel's window, found in the settings window it was added to; null when none is there.
    NativeWindow* Panel() const;

    // ---- settings (settings_calls.cpp) ----
    HostedFilter* PickStart();
    FilterKind KindOf(const HostedFilter* filter) const;
    static ControlValues Controls(const HostedFilter* start);
    std::string Describe(const HostedFilter* start) const;
    int32_t RegionValue(int track);
    std::vector<int32_t> UsableSlots();
    std::vector<int32_t> UnusableSlots();
    int32_t SlotValue();
    void ChangeSetting(bool notify);
    void WriteUnclampedTrack();
    static bool WithinBounds(const HostedFilter* start);
    const std::string& SlotNameAt(int32_t slot) const;
    const std::string& SlotPathAt(int32_t slot) const;
    void TickOnUnusableFile();
    SettingsInput InputOf(const HostedFilter* start) const;
    SettingsSeen Seen(int boxes) const;
    void CallUpdateSettings(HostedFilter* start);

    // ---- memory ----
    void RefuseMemory();
    void AllowMemory();
    bool Refused(int64_t bytes) const { return sharedRefusedFrom >= 0 && bytes >= sharedRefusedFrom; }

    // ---- window messages and the file button ----
    void PressFileButton(uint32_t notification = 0);
    void SendWindowMessage();
    void SwitchFilter();
    void ChangeFile();

    // ---- scenes, starts and ends (scenes.cpp) ----
    void NewScene();
    void StartInMaskMode();
    void BuildChain();
    static void WriteStore(HostedFilter* filter, const StoreEntries& entries);
    void InitAll();
    void ExitAll();
    void CheckSavedSlots(const HostedFilter& start);
    void Restart();
    void InitApplyFilter();
    void BindingModel();
    void AnsweredBy(HostedFilter* filter);
    void LoadSlotsModel(const StoreEntries& entries);
    void UseKernelLevel();

    // ---- the modal loops (modal_loops.cpp) ----
    void QueueModalHandlers();
    void OnMessageBox();
    void OnFileDialog();

    // ---- frames (frames.cpp) ----
    void NewFrameSize();
    void Frame();

    std::string folder;
    Random random;
    KernelLevel level;
    CallFigures figures;
    CallReport report;
    FilePool pool;
    WholeStateChecker checker;
    ExpectedState expected;
    HeldRecord held;  // what the model expects the start filter to hold

    std::unique_ptr<Host> host;
    Scene scene = Scene::Standard;
    std::vector<Member> chain;  // the host's list, which is the chain's order
    std::vector<HostedFilter*> starts;
    HostedFilter* apply = nullptr;
    StoreEntries storeEntries;  // the start filter's settings file between hosts
    std::map<const HostedFilter*, int> redraws;

    int32_t width = 1, height = 1, maxWidth = 1, maxHeight = 1;

    bool ended = false;  // ExitFilter ran inside a call; InitFilter comes next
    int exits = 0;       // ExitFilter rounds so far, nested ones included
    bool dialogOpen = false;
    native_system::FileDialogAnswer answer{};
    int depth = 0;
    int nestedLeft = 0;
    int refusalsLeft = 0;
    struct Unclamped {
        HostedFilter* start = nullptr;
        int track = 0;
        int callsLeft = 0;  // top-level calls until it is put back within bounds
    } unclamped;
    long long sharedRefusedFrom = -1, temporaryRefusedFrom = -1;
    size_t sharedBlocksBefore = 0, sharedBytesBefore = 0, temporaryBlocksBefore = 0, temporaryBytesBefore = 0;
};
