#include "tests/support/calls/call_driver.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pair/range_state_query.h"
#include "pair/start_controls.h"
#include "start/resource_ids.h"
#include "start/start_texts.h"
#include "start/start_callbacks.h"
#include "tests/support/native_query.h"
#include "tests/support/test_host.h"

using namespace start_controls;

namespace {
constexpr int kNestedPerCall = 16;        // nested calls under one top-level call, at most
constexpr int kMaxDepth = 3;              // calls nested inside calls nested inside a call, at most
constexpr uint32_t kCommand = 0x0111;     // WM_COMMAND

bool TraceAsked() {
    const char* trace = std::getenv("VELMORA_CALLS_TRACE");
    return trace && *trace == '1';
}

// The start library's block as its answer to the query names it: one address for as long as the
// library is loaded, so it is asked once, from a host of its own.
const RangeStateBlock* AnsweredBlock() {
    static const RangeStateBlock* const block = [] {
        Host probe;
        const RangeStateBlock* answer = QueryRangeStateOf(*probe.AddFilter(*StartFilterTable(), "start"));
        ResetStartLibrary();
        return answer;
    }();
    return block;
}
}  // namespace

CallRunner::Driver::Driver(const std::string& folderPath, uint32_t seed, KernelLevel kernelLevel)
    : folder(folderPath),
      random(seed),
      level(kernelLevel),
      report(TraceAsked()),
      pool(folderPath, random, [this](const std::string& line) { Trace(line); },
           [this](const std::string& what) { Fault(what); }) {
    if (!AnsweredBlock()) Fault("the start filter does not answer the query");
    ResetStartLibrary();
    ResetApplyLibrary();
    native_system::AllowAllMemory();
    native_system::ResetRecords();
    sharedBlocksBefore = native_system::LiveBlocks(kNativeSharedMemory);
    sharedBytesBefore = native_system::LiveBytes(kNativeSharedMemory);
    temporaryBlocksBefore = native_system::LiveBlocks(kNativeTemporaryMemory);
    temporaryBytesBefore = native_system::LiveBytes(kNativeTemporaryMemory);
    QueueModalHandlers();
    pool.Prepare(storeEntries);
    NewScene();
}

CallRunner::Driver::~Driver() {
    host.reset();
    native_system::AllowAllMemory();
    native_system::ResetRecords();
    ResetStartLibrary();
    ResetApplyLibrary();
}

const RangeStateBlock& CallRunner::Driver::Block() {
    static const RangeStateBlock kNone{};  // no answer came: every check of the block fails
    return AnsweredBlock() ? *AnsweredBlock() : kNone;
}

NativeWindow* CallRunner::Driver::Panel() const {
    auto* parent = static_cast<NativeWindow*>(expected.panelParent);
    if (!parent) return nullptr;
    for (int i = 0; i < parent->childCount; ++i)
        if (NativeSystemFindChild(parent->children[i], IDC_SELECT_FILE_BUTTON)) return parent->children[i];
    return nullptr;
}

// ---- the run ----

bool CallRunner::Driver::Step() {
    if (report.Failed()) return false;
    ++figures.operations;
    nestedLeft = kNestedPerCall;
    switch (random.Weighted({400, 220, 40, 25, 60, 40, 40, 40, 20, 10, 20, 10, 40, 10})) {
        case 0: Frame(); break;
        case 1: ChangeSetting(true); break;
        case 2: ChangeSetting(false); break;  // the host runs frames before it calls UpdateSettings
        case 3: CallUpdateSettings(PickStart()); break;
        case 4: PressFileButton(); break;
        case 5: SendWindowMessage(); break;
        case 6: ChangeFile(); break;
        case 7: SwitchFilter(); break;
        case 8: RefuseMemory(); break;
        case 9: InitApplyFilter(); break;
        case 10: Restart(); break;
        case 11: NewScene(); break;
        case 12: TickOnUnusableFile(); break;
        case 13: WriteUnclampedTrack(); break;
    }
    CheckNow("after the call");
    if (refusalsLeft > 0 && --refusalsLeft == 0) AllowMemory();
    if (unclamped.callsLeft > 0 && --unclamped.callsLeft == 0 && !report.Failed() && !ended) {
        // The value comes back within bounds, as the settings window's next move leaves it.
        host->SetTrack(unclamped.start, unclamped.track, unclamped.start->trackValues[size_t(unclamped.track)], false);
        CallUpdateSettings(unclamped.start);
        CheckNow("after the track came back within bounds");
    }
    // The host ended the filters inside a box or the dialog (of the call, or of the UpdateSettings
    // that brought a track back), and starts them again before anything else.
    if (ended && !report.Failed()) {
        Restart();
        CheckNow("after InitFilter");
    }
    return !report.Failed();
}

void CallRunner::Driver::CheckNow(const std::string& when) {
    if (report.Failed()) return;
    expected.dialogOpen = dialogOpen;
    std::vector<std::string> faults;
    checker.Check(expected, &faults);
    for (const Member& m : chain)
        if (m.kind == FilterKind::Start && m.filter->redrawCount != redraws[m.filter])
            faults.push_back(Text("the settings window was redrawn ", m.filter->redrawCount, " times, not ",
                                  redraws[m.filter]));
    if (!faults.empty())
        Fault(when + ": " + faults.front() + (faults.size() > 1 ? Text(" (and ", faults.size() - 1, " more)") : ""));
}

CallFigures CallRunner::Driver::Figures() const {
    CallFigures out = figures;
    out.masksVerified = checker.MasksVerified();
    return out;
}

void CallRunner::Driver::RunNested(int count) {
    if (depth >= kMaxDepth) return;
    ++depth;
    for (; count > 0 && nestedLeft > 0 && !ended && !report.Failed(); --count) {
        --nestedLeft;
        ++figures.nestedCalls;
        switch (random.Weighted({25, 30, 5, 8, 8, 10, 5, 3})) {
            case 0: Frame(); break;
            case 1: ChangeSetting(true); break;
            case 2: CallUpdateSettings(PickStart()); break;
            case 3: PressFileButton(); break;
            case 4: SendWindowMessage(); break;
            case 5: ChangeFile(); break;
            case 6: SwitchFilter(); break;
            case 7: ExitAll(); break;  // the host ends while the box or the dialog is up
        }
        CheckNow("after a nested call");
    }
    --depth;
}

// ---- memory ----

void CallRunner::Driver::RefuseMemory() {
    if (refusalsLeft > 0) return AllowMemory();
    const int kind = random.Chance(60) ? kNativeSharedMemory : kNativeTemporaryMemory;
    const long long from = random.Chance(30) ? 0 : static_cast<long long>(sizeof(PixelYc)) * (50 + random.Below(3000));
    native_system::RefuseMemory(kind, from);
    (kind == kNativeSharedMemory ? sharedRefusedFrom : temporaryRefusedFrom) = from;
    refusalsLeft = 1 + random.Below(20);
    Trace(Text(kind == kNativeSharedMemory ? "shared" : "temporary", " memory refused from ", from, " bytes"));
}

void CallRunner::Driver::AllowMemory() {
    native_system::AllowAllMemory();
    sharedRefusedFrom = temporaryRefusedFrom = -1;
    refusalsLeft = 0;
}

// ---- window messages and the file button ----

void CallRunner::Driver::PressFileButton(uint32_t notification) {
    NativeWindow* panel = Panel();
    const bool opens = expected.panelExpected && panel && !dialogOpen;
    Trace(opens ? "file button" : "file button, no dialog expected");
    const size_t dialogsBefore = native_system::FileDialogCalls().size();
    const int exitsBefore = exits;
    if (opens) dialogOpen = true;
    NativeSystemSendMessage(panel, kCommand, IDC_SELECT_FILE_BUTTON | notification << 16, 0);
    if (native_system::FileDialogCalls().size() != dialogsBefore + (opens ? 1 : 0))
        return Fault(opens ? "the button opened no dialog" : "a second dialog opened");
    if (!opens) return;
    dialogOpen = false;
    const native_system::FileDialogCall& call = native_system::FileDialogCalls().back();
    if (call.title != start_texts::kOpenDialogTitle || call.flags != 6) return Fault("another dialog opened");
    // The pick goes to the slot current when the dialog closes; after an exit it is dropped. An
    // answer longer than the dialog's buffers ends it without OK, as the system's does.
    constexpr size_t kDialogBufferSize = 4096;  // the file dialog's name and path, terminator included
    const bool fits = answer.name.size() < kDialogBufferSize && answer.path.size() < kDialogBufferSize;
    if (!answer.ok || !fits || exits != exitsBefore || expected.currentSlot < 0 || expected.currentSlot >= kSlotCount)
        return;
    ++figures.picks;
    constexpr size_t kValueLimit = kIniValueBufferSize - 1;  // what the store's reads and the dialog keep of a text
    expected.slotNames[size_t(expected.currentSlot)] = answer.name.substr(0, kValueLimit);
    expected.slotPaths[size_t(expected.currentSlot)] = answer.path.substr(0, kValueLimit);
    Trace(Text("picked ", Shown(answer.name), " at ", Shown(answer.path), " into slot ", expected.currentSlot));
}

void CallRunner::Driver::SendWindowMessage() {
    const Member& target = chain[size_t(random.Below(int32_t(chain.size())))];
    auto* window = static_cast<NativeWindow*>(target.filter->record.settingsWindow);
    const RangeStateBlock before = Block();
    const size_t dialogsBefore = native_system::FileDialogCalls().size();
    const int kind = random.Below(6);
    if (kind <= 1) {
        // RangeStateQuery as the apply filter sends it.
        RangeStateReply reply = nullptr;
        Trace("RangeStateQuery");
        NativeSystemSendMessage(window, kRangeStateQuery, reinterpret_cast<uintptr_t>(&reply), 0);
        const bool answers = target.kind == FilterKind::Start;
        if (reply != (answers ? &Block() : nullptr)) return Fault("a wrong answer to the query");
        if (answers) expected.activity = expected.preview == 1 ? 0 : (target.filter->active ? 1 : 0);
        return;
    }
    if (kind == 2) {
        Trace("RangeStateQuery without an address");
        NativeSystemSendMessage(window, kRangeStateQuery, 0, 0);
    } else if (kind == 3) {
        uint32_t message = random.Below(0x10000);
        if (message == kRangeStateQuery) message = kCommand;
        Trace(Text("message ", message, " to a settings window"));
        NativeSystemSendMessage(window, message, IDC_SELECT_FILE_BUTTON, intptr_t(random.Next()));
    } else if (kind == 4) {
        const uint32_t controls[] = {IDC_SLOT_LABEL, 0, 1, 0xFFFF};
        const uint32_t control = controls[random.Below(4)];
        Trace(Text("command ", control, " to the panel"));
        NativeSystemSendMessage(Panel(), kCommand, control, 0);
    } else {
        // The button's command with a notification code in the high word still opens the dialog.
        return PressFileButton(uint32_t(1 + random.Below(0xFFFF)));
    }
    if (std::memcmp(&before, &Block(), sizeof before) != 0 || native_system::FileDialogCalls().size() != dialogsBefore)
        Fault("a message that is none of the start filter's changed something");
}

void CallRunner::Driver::SwitchFilter() {
    const Member& m = chain[size_t(random.Below(int32_t(chain.size())))];
    const bool on = random.Chance(75);
    host->SetActive(m.filter, on);
    Trace(Text(on ? "switched on: " : "switched off: ", m.filter->record.name ? m.filter->record.name : ""));
}

// A pool file changed on disk; the one expected held half the time.
void CallRunner::Driver::ChangeFile() {
    ++figures.fileChanges;
    pool.Change(held.heldPath);
}
