// Scenes and chains: a host with the libraries loaded anew and one of five chains,
// the filters started and ended in the host's order, the slots as InitFilter reads
// them from a store that may be damaged, and the apply filter's binding.
#include <cstring>

#include "apply/apply_callbacks.h"
#include "apply/apply_library.h"
#include "apply/kernels/apply_kernels.h"
#include "pair/start_controls.h"
#include "start/kernels/mask_preview.h"
#include "start/start_callbacks.h"
#include "start/start_library.h"
#include "testhost/emulator/builtin_filters.h"
#include "tests/support/calls/call_driver.h"
#include "tests/support/filter_names.h"
#include "tests/support/test_host.h"

using namespace start_controls;

namespace {
const char* SceneName(Scene scene) {
    switch (scene) {
        case Scene::Standard: return "start, invert, apply";
        case Scene::ApplyFirst: return "apply, start, invert";
        case Scene::DecoyFirst: return "a decoy named like the start filter, start, invert, apply";
        case Scene::SecondStartAfter: return "start, invert, apply, a second start";
        case Scene::SecondStartFirst: return "a second start, start, invert, apply";
    }
    return "";
}
}  // namespace

void CallRunner::Driver::NewScene() {
    if (host && !ended) ExitAll();
    if (host) storeEntries = starts.front()->store->Entries();
    host.reset();
    ResetStartLibrary();  // the editor closed: the libraries are loaded anew
    ResetApplyLibrary();
    held = HeldRecord{};
    AllowMemory();
    if (figures.scenes > 0 && random.Chance(50)) pool.DamageStore(storeEntries);
    scene = Scene(random.Weighted({55, 12, 8, 13, 12}));
    Trace(Text("new host: ", SceneName(scene)));
    BuildChain();
    expected = ExpectedState{};
    expected.wasUsableAt = [this](const std::string& path, ByteSpan bytes) {
        const PoolFile* file = pool.Find(path);
        return file && file->usableDigests.count(DigestOf(bytes.data, bytes.size)) > 0;
    };
    expected.sharedBlocksBefore = sharedBlocksBefore, expected.sharedBytesBefore = sharedBytesBefore;
    expected.temporaryBlocksBefore = temporaryBlocksBefore, expected.temporaryBytesBefore = temporaryBytesBefore;
    dialogOpen = false;
    unclamped = Unclamped{};
    redraws.clear();
    NewFrameSize();
    InitAll();
    ++figures.scenes;
    if (random.Chance(50)) StartInMaskMode();
}

// The editor starts with settings saved in mask mode: a region, a slot with a usable file, check box 2.
// A nested ExitFilter ends the scene: the host calls nothing more of it until InitFilter.
void CallRunner::Driver::StartInMaskMode() {
    for (HostedFilter* start : starts) {
        if (ended || report.Failed()) return;
        host->SetTrack(start, kTrackWidth, 1 + random.Below(width + 8), false);
        host->SetTrack(start, kTrackHeight, 1 + random.Below(height + 8), false);
        const std::vector<int32_t> usable = UsableSlots();
        if (!usable.empty()) host->SetTrack(start, kTrackSlot, usable[size_t(random.Below(int32_t(usable.size())))], false);
        host->SetCheck(start, kCheckBitmap, 1, false);
        CallUpdateSettings(start);
    }
}

void CallRunner::Driver::BuildChain() {
    host = std::make_unique<Host>();
    chain.clear();
    starts.clear();
    apply = nullptr;
    auto add = [&](FilterKind kind) {
        HostedFilter* filter = nullptr;
        switch (kind) {
            case FilterKind::Start: filter = host->AddFilter(*StartFilterTable(), "start"); break;
            case FilterKind::Decoy:
                filter = host->AddFilter(BuiltinFilterTable(BuiltinKind::PassThrough, filter_names::kStart));
                break;
            case FilterKind::Invert: filter = host->AddFilter(BuiltinFilterTable(BuiltinKind::Invert)); break;
            case FilterKind::Apply: filter = apply = host->AddFilter(*ApplyFilterTable(), "apply"); break;
        }
        if (kind == FilterKind::Start) {
            starts.push_back(filter);
            WriteStore(filter, storeEntries);
        }
        chain.push_back(Member{filter, kind});
    };
    using K = FilterKind;
    switch (scene) {
        case Scene::Standard: for (K k : {K::Start, K::Invert, K::Apply}) add(k); break;
        case Scene::ApplyFirst: for (K k : {K::Apply, K::Start, K::Invert}) add(k); break;
        case Scene::DecoyFirst: for (K k : {K::Decoy, K::Start, K::Invert, K::Apply}) add(k); break;
        case Scene::SecondStartAfter: for (K k : {K::Start, K::Invert, K::Apply, K::Start}) add(k); break;
        case Scene::SecondStartFirst: for (K k : {K::Start, K::Start, K::Invert, K::Apply}) add(k); break;
    }
}

void CallRunner::Driver::WriteStore(HostedFilter* filter, const StoreEntries& entries) {
    filter->store = std::make_unique<SettingsStore>();
    for (const auto& entry : entries) filter->store->Save(entry.first, entry.second);
    filter->store->ClearSaveLog();
}

// The row kernels of the run's level, in place of those InitFilter chose for this CPU.
void CallRunner::Driver::UseKernelLevel() {
    StartLibrary.MaskPreviewRow = SelectMaskPreviewRow(level);
    ApplyLibrary.Kernels = SelectApplyKernels(level);
}

// InitFilter of each filter in the host's order, as the editor starts them.
void CallRunner::Driver::InitAll() {
    Trace("InitFilter (every filter)");
    for (const Member& m : chain) {
        if (m.kind == FilterKind::Start) {
            const auto* window = static_cast<const NativeWindow*>(m.filter->record.settingsWindow);
            const bool room = window && window->childCount < kNativeMaxChildren;
            host->InitFilter(m.filter);
            LoadSlotsModel(m.filter->store->Entries());
            // One state, one panel: an InitFilter keeps the panel only in the settings window it is
            // in; another start filter's InitFilter moves it to that filter's window.
            if (!(expected.panelExpected && expected.panelParent == m.filter->record.settingsWindow)) {
                expected.panelExpected = room;
                expected.panelParent = room ? m.filter->record.settingsWindow : nullptr;
            }
        } else if (m.kind == FilterKind::Apply) {
            host->InitFilter(m.filter);
            BindingModel();
        }
    }
    UseKernelLevel();
    ended = expected.ended = false;
}

void CallRunner::Driver::ExitAll() {
    Trace("ExitFilter (every filter)");
    host->ExitAll();
    ++exits;
    ended = expected.ended = true;
    held = AfterExitFilter(held);
    // Back to the state at load: RangeState's words 0 to 8 all 0.
    expected.rectangle = ExpectedRectangle{};
    expected.activity = expected.keepInside = expected.preview = expected.maxWidth = expected.maxHeight = 0;
    expected.rectangleOverHeldFile = false;
    expected.snapshotCapacity = -1;
    expected.snapshotPresent = false;
    expected.panelExpected = false;
    expected.panelParent = nullptr;
    expected.cornerKnown = false;
    for (HostedFilter* start : starts) CheckSavedSlots(*start);
}

// The store holds every slot as it was at the exit, each key once.
void CallRunner::Driver::CheckSavedSlots(const HostedFilter& start) {
    for (int i = 0; i < kSlotCount; ++i) {
        std::string name, path;
        if (!start.store->Load(SlotKey(kSlotNameKeyFormat, i), &name) ||
            !start.store->Load(SlotKey(kSlotPathKeyFormat, i), &path) || name != expected.slotNames[size_t(i)] ||
            path != expected.slotPaths[size_t(i)])
            return Fault(Text("ExitFilter saved slot ", i, " as ", Shown(name), " at ", Shown(path)));
    }
}

void CallRunner::Driver::Restart() {
    if (!ended) ExitAll();
    ++figures.restarts;
    StoreEntries entries = starts.front()->store->Entries();
    if (random.Chance(50)) pool.DamageStore(entries);
    for (HostedFilter* start : starts) WriteStore(start, entries);
    for (int n = random.Chance(30) ? 1 + random.Below(2) : 0; n > 0; --n) ChangeFile();
    InitAll();
}

void CallRunner::Driver::InitApplyFilter() {
    Trace("InitFilter of the apply filter");
    host->InitFilter(apply);
    UseKernelLevel();
    BindingModel();
}

// The apply filter binds the first filter of the start filter's name and asks it at once.
void CallRunner::Driver::BindingModel() {
    expected.bound = nullptr;
    expected.boundWindow = nullptr;
    for (HostedFilter* filter : host->Filters()) {
        if (!filter->record.name || std::strcmp(filter->record.name, filter_names::kStart) != 0) continue;
        expected.bound = &filter->record;
        expected.boundWindow = filter->record.settingsWindow;
        AnsweredBy(filter);
        return;
    }
}

// RangeStateQuery sent to this filter's window: only a start filter answers.
void CallRunner::Driver::AnsweredBy(HostedFilter* filter) {
    if (KindOf(filter) != FilterKind::Start) return;
    expected.activity = expected.preview == 1 ? 0 : (filter->active ? 1 : 0);
}

// The slots as InitFilter reads them from the store: values cut to what the host's buffer keeps,
// the older keys for slot 0, a name without its path key emptied, a path to nothing emptied.
void CallRunner::Driver::LoadSlotsModel(const StoreEntries& entries) {
    constexpr size_t kValueLimit = kIniValueBufferSize - 1;
    auto get = [&](const std::string& key, std::string* value) {
        for (const auto& entry : entries)
            if (entry.first == key) return *value = entry.second.substr(0, kValueLimit), true;
        return false;
    };
    for (int i = 0; i < kSlotCount; ++i) {
        std::string& name = expected.slotNames[size_t(i)];
        std::string& path = expected.slotPaths[size_t(i)];
        name.clear();
        path.clear();
        auto read = [&](const std::string& nameKey, const std::string& pathKey) {
            std::string value;
            if (!get(nameKey, &value)) return;
            name = value;
            if (get(pathKey, &value))
                path = value;
            else
                name.clear();
        };
        if (i == 0) read(kOlderSlotNameKey, kOlderSlotPathKey);
        read(SlotKey(kSlotNameKeyFormat, i), SlotKey(kSlotPathKeyFormat, i));
        if (!path.empty() && !pool.Exists(path)) name.clear(), path.clear();
    }
}
