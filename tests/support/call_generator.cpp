#include "tests/support/call_generator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "apply/apply_callbacks.h"
#include "apply/apply_library.h"
#include "pair/range_state_query.h"
#include "pair/start_controls.h"
#include "start/control_values.h"
#include "start/resource_ids.h"
#include "start/start_callbacks.h"
#include "start/start_library.h"
#include "start/start_texts.h"
#include "testhost/emulator/builtin_filters.h"
#include "testhost/native/native_system_control.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/filter_names.h"
#include "tests/support/range_model.h"
#include "tests/support/test_host.h"
#include "tests/support/whole_state.h"

namespace {
using namespace start_controls;

constexpr int kMaxDepth = 3;             // calls nested inside calls nested inside a call, at most
constexpr int kNestedPerCall = 16;       // nested calls under one top-level call, at most
constexpr size_t kTraceLines = 60;       // the calls a fault report shows
constexpr int32_t kCaseSlots = 13;       // slots 0 to 12 start with the cases below; track 4 visits the rest too
constexpr size_t kValueLimit = kIniValueBufferSize - 1;  // what the store's reads and the dialog keep of a text
constexpr uint32_t kCommand = 0x0111;    // WM_COMMAND
constexpr size_t kDialogBufferSize = 4096;  // the file dialog's name and path, terminator included
constexpr int32_t kTrackUpperBounds[kTrackCount] = {1024, 720, 1024, 720, 100};

class Random {
public:
    explicit Random(uint32_t seed) : engine_(seed) {}
    uint32_t Next() { return engine_(); }
    // 0 to n - 1 from the engine's raw output, so that every standard library draws the same values.
    int32_t Below(int32_t n) { return n <= 1 ? 0 : int32_t(engine_() % uint32_t(n)); }
    bool Chance(int percent) { return Below(100) < percent; }
    int16_t Component() { return int16_t(uint16_t(engine_())); }
    // The index of one weight, drawn in proportion to it.
    int Weighted(std::initializer_list<int> weights) {
        int total = 0;
        for (int w : weights) total += w;
        int roll = Below(total), index = 0;
        for (int w : weights) {
            if (roll < w) return index;
            roll -= w;
            ++index;
        }
        return index - 1;
    }

private:
    std::mt19937 engine_;
};

template <typename... Parts>
std::string Text(const Parts&... parts) {
    std::ostringstream text;
    (text << ... << parts);
    return text.str();
}

std::string Cut(const std::string& text, size_t limit = kValueLimit) { return text.substr(0, std::min(text.size(), limit)); }

// A name or path as the trace shows it.
std::string Shown(const std::string& text) {
    const size_t slash = text.find_last_of('/');
    const std::string tail = slash == std::string::npos ? text : text.substr(slash + 1);
    return tail.size() <= 40 ? tail : Text("<", text.size(), " bytes>");
}

enum class FilterKind { Start, Decoy, Invert, Apply };
enum class Scene { Standard, ApplyFirst, DecoyFirst, SecondStartAfter, SecondStartFirst };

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

struct Member {
    HostedFilter* filter;
    FilterKind kind;
};

// A file of the pool as it stands on disk; Bad ones are files that exist but are no usable BMP.
enum class FileKind { Missing, Folder, Good, Bad };

const char* KindName(FileKind kind) {
    switch (kind) {
        case FileKind::Missing: return "missing";
        case FileKind::Folder: return "a folder";
        case FileKind::Good: return "usable";
        case FileKind::Bad: return "unusable";
    }
    return "";
}

struct PoolFile {
    std::string name, path;
    FileKind kind = FileKind::Missing;
    std::vector<uint8_t> bytes;       // on disk while Good or Bad
    std::set<uint64_t> usableDigests;  // of every usable version ever written here
};

using StoreEntries = std::vector<std::pair<std::string, std::string>>;

void SetEntry(StoreEntries& entries, const std::string& key, const std::string& value) {
    for (auto& entry : entries)
        if (entry.first == key) return void(entry.second = value);
    entries.emplace_back(key, value);
}
void RemoveEntry(StoreEntries& entries, const std::string& key) {
    entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; }),
                  entries.end());
}

// A picture of random size and colours; depth 0 draws one too.
BmpPicture RandomPicture(Random& random, uint16_t depth = 0) {
    static const uint16_t kDepths[] = {1, 4, 8, 24, 32};
    if (depth == 0) depth = kDepths[random.Below(5)];
    const int32_t width = 1 + random.Below(40), rows = 1 + random.Below(30);
    std::vector<uint32_t> palette;
    const uint32_t entries = depth <= 8 ? 1u << depth : 0;
    for (uint32_t i = 0; i < entries; ++i) palette.push_back(random.Next() & 0xFFFFFF);
    std::vector<std::vector<uint32_t>> pixels(size_t(rows), std::vector<uint32_t>(size_t(width), 0));
    for (auto& row : pixels)
        for (uint32_t& value : row)
            value = depth <= 8 ? random.Next() % entries : depth == 24 ? random.Next() & 0xFFFFFF : random.Next();
    BmpPicture picture = Picture(depth, width, std::move(pixels), std::move(palette));
    picture.storeTopRowFirst = random.Chance(20);
    return picture;
}

// A file that exists but is no usable BMP: text, a picture cut inside its headers or rows, nothing, or a bare magic.
std::vector<uint8_t> UnusableBytes(Random& random) {
    switch (random.Below(4)) {
        case 0: {
            const std::string text = "not a bitmap at all";
            return std::vector<uint8_t>(text.begin(), text.end());
        }
        case 1: {
            const BmpPicture picture = RandomPicture(random);
            std::vector<uint8_t> bytes = MakeBmp(picture);
            // At least one byte of the last row's pixels goes, whatever the padding.
            const size_t keepAtMost = bytes.size() - BmpRowBytes(picture.bitCount, picture.width) - 1;
            bytes.resize(size_t(random.Below(int32_t(keepAtMost) + 1)));
            return bytes;
        }
        case 2: return {};
        default: {
            std::vector<uint8_t> bytes(12, 0);
            bytes[0] = 'B', bytes[1] = 'M';
            return bytes;
        }
    }
}

std::vector<PixelYc> Outlined(std::vector<PixelYc> pixels, int32_t width, int32_t height, int32_t stride,
                              const ModelRegion& region) {
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c)
            if (ModelOnOutline(region, r, c)) pixels[size_t(r) * stride + c] = ModelOutlineInvert(pixels[size_t(r) * stride + c]);
    return pixels;
}

// What UpdateSettings must make of the state when nothing runs nested inside it and all memory is
// given, from the settings and the state before it: the outcomes the settings road promises.
struct Prediction {
    bool valid = false;
    bool maskMode = false;
    std::string heldPath;  // empty: nothing held
    bool built = false;    // a mask of W x H built
    bool unchanged = false;  // the MaskBuffer and words 7 and 8 stay as they were
    bool box = false;      // the message box of a file that is no usable BMP
    int32_t width = 0, height = 0;
    PixelYc* maskBefore = nullptr;
    int32_t rightBefore = 0, bottomBefore = 0;
    std::string why;
};
}  // namespace

struct CallRunner::Driver {
    Driver(const std::string& folderPath, uint32_t seed) : folder(folderPath), random(seed) {
        const char* trace = std::getenv("VELMORA_CALLS_TRACE");
        printTrace = trace && *trace == '1';
        ResetStartLibrary();
        ResetApplyLibrary();
        native_system::AllowAllMemory();
        native_system::ResetRecords();
        sharedBlocksBefore = native_system::LiveBlocks(kNativeSharedMemory);
        sharedBytesBefore = native_system::LiveBytes(kNativeSharedMemory);
        temporaryBlocksBefore = native_system::LiveBlocks(kNativeTemporaryMemory);
        temporaryBytesBefore = native_system::LiveBytes(kNativeTemporaryMemory);
        QueueModalHandlers();
        PreparePool();
        NewScene();
    }

    ~Driver() {
        host.reset();
        native_system::AllowAllMemory();
        native_system::ResetRecords();
        ResetStartLibrary();
        ResetApplyLibrary();
    }

    // ---- the run ----

    bool Step() {
        if (failed) return false;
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
        if (unclamped.callsLeft > 0 && --unclamped.callsLeft == 0 && !failed && !ended) {
            // The value comes back within bounds, as the settings window's next move leaves it.
            host->SetTrack(unclamped.start, unclamped.track, unclamped.start->trackValues[size_t(unclamped.track)], false);
            CallUpdateSettings(unclamped.start);
            CheckNow("after the track came back within bounds");
        }
        // The host ended the filters inside a box or the dialog (of the call, or of the UpdateSettings
        // that brought a track back), and starts them again before anything else.
        if (ended && !failed) {
            Restart();
            CheckNow("after InitFilter");
        }
        return !failed;
    }

    void CheckNow(const std::string& when) {
        if (failed) return;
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

    CallFigures Figures() const {
        CallFigures out = figures;
        out.masksVerified = checker.MasksVerified();
        return out;
    }

    // ---- scenes, starts and ends ----

    void NewScene() {
        if (host && !ended) ExitAll();
        if (host) storeEntries = starts.front()->store->Entries();
        host.reset();
        ResetStartLibrary();  // the editor closed: the libraries are loaded anew
        ResetApplyLibrary();
        AllowMemory();
        if (figures.scenes > 0 && random.Chance(50)) DamageStore(storeEntries);
        scene = Scene(random.Weighted({55, 12, 8, 13, 12}));
        Trace(Text("new host: ", SceneName(scene)));
        BuildChain();
        expected = ExpectedState{};
        expected.wasUsableAt = [this](const std::string& path, ByteSpan bytes) {
            const PoolFile* file = Find(path);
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
    void StartInMaskMode() {
        for (HostedFilter* start : starts) {
            host->SetTrack(start, kTrackWidth, 1 + random.Below(width + 8), false);
            host->SetTrack(start, kTrackHeight, 1 + random.Below(height + 8), false);
            const std::vector<int32_t> usable = UsableSlots();
            if (!usable.empty()) host->SetTrack(start, kTrackSlot, usable[size_t(random.Below(int32_t(usable.size())))], false);
            host->SetCheck(start, kCheckBitmap, 1, false);
            CallUpdateSettings(start);
        }
    }

    void BuildChain() {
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

    static void WriteStore(HostedFilter* filter, const StoreEntries& entries) {
        filter->store = std::make_unique<SettingsStore>();
        for (const auto& entry : entries) filter->store->Save(entry.first, entry.second);
        filter->store->ClearSaveLog();
    }

    // InitFilter of each filter in the host's order, as the editor starts them.
    void InitAll() {
        Trace("InitFilter (every filter)");
        for (const Member& m : chain) {
            if (m.kind == FilterKind::Start) {
                const auto* window = static_cast<const NativeWindow*>(m.filter->record.settingsWindow);
                const bool room = window && window->childCount < kNativeMaxChildren;
                host->InitFilter(m.filter);
                LoadSlotsModel(m.filter->store->Entries());
                // One state, one panel: an InitFilter keeps the panel only in the settings window it
                // is in; another start filter's InitFilter moves it to that filter's window.
                if (!(expected.panelExpected && expected.panelParent == m.filter->record.settingsWindow)) {
                    expected.panelExpected = room;
                    expected.panelParent = room ? m.filter->record.settingsWindow : nullptr;
                }
            } else if (m.kind == FilterKind::Apply) {
                host->InitFilter(m.filter);
                BindingModel();
            }
        }
        ended = expected.ended = false;
    }

    void ExitAll() {
        Trace("ExitFilter (every filter)");
        host->ExitAll();
        ++exits;
        ended = expected.ended = true;
        // ExitFilter returns the library to its state at load: RangeState's words all 0.
        expected.rectangle = ExpectedRectangle{};
        expected.activity = expected.keepInside = expected.preview = expected.maxWidth = expected.maxHeight = 0;
        expected.snapshotCapacity = -1;
        expected.snapshotPresent = false;
        expected.panelExpected = false;
        expected.panelParent = nullptr;
        expected.cornerKnown = false;
        for (HostedFilter* start : starts) CheckSavedSlots(*start);
    }

    // The store holds every slot as it was at the exit, each key once.
    void CheckSavedSlots(const HostedFilter& start) {
        for (int i = 0; i < kSlotCount; ++i) {
            std::string name, path;
            if (!start.store->Load(SlotKey(kSlotNameKeyFormat, i), &name) ||
                !start.store->Load(SlotKey(kSlotPathKeyFormat, i), &path) ||
                name != expected.slotNames[size_t(i)] || path != expected.slotPaths[size_t(i)])
                return Fault(Text("ExitFilter saved slot ", i, " as ", Shown(name), " at ", Shown(path)));
        }
    }

    void Restart() {
        if (!ended) ExitAll();
        ++figures.restarts;
        StoreEntries entries = starts.front()->store->Entries();
        if (random.Chance(50)) DamageStore(entries);
        for (HostedFilter* start : starts) WriteStore(start, entries);
        for (int n = random.Chance(30) ? 1 + random.Below(2) : 0; n > 0; --n) ChangeFile();
        InitAll();
    }

    void InitApplyFilter() {
        Trace("InitFilter of the apply filter");
        host->InitFilter(apply);
        BindingModel();
    }

    // The apply filter binds the first filter of the start filter's name and asks it at once.
    void BindingModel() {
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
    void AnsweredBy(HostedFilter* filter) {
        if (KindOf(filter) != FilterKind::Start) return;
        expected.activity = expected.preview == 1 ? 0 : (filter->active ? 1 : 0);
    }

    // The slots as InitFilter reads them from the store: values cut to what the host's buffer keeps,
    // the older keys for slot 0, a name without its path key emptied, a path to nothing emptied.
    void LoadSlotsModel(const StoreEntries& entries) {
        auto get = [&](const std::string& key, std::string* value) {
            for (const auto& entry : entries)
                if (entry.first == key) return *value = Cut(entry.second), true;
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
            if (!path.empty() && !Exists(path)) name.clear(), path.clear();
        }
    }

    // ---- the files and the store ----

    void PreparePool() {
        const char* names[] = {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp", "f.bmp",
                               "g.bmp", "h.bmp", "gone.bmp", "folder.bmp"};
        for (const char* name : names) {
            PoolFile file;
            file.name = name;
            file.path = folder + "/" + name;
            pool.push_back(file);
        }
        const uint16_t depths[] = {24, 1, 8, 0, 0, 4, 32, 0};
        for (int i = 0; i < 8; ++i) {
            if (i == 3 || i == 4)
                WriteUnusable(pool[size_t(i)]);
            else
                WriteUsable(pool[size_t(i)], MakeBmp(RandomPicture(random, depths[i])));
        }
        MakeFolder(pool[9]);
        // The cases the slots start with; the store's values as the editor's settings file holds them.
        auto slot = [&](int i, const std::string& name, const std::string& path) {
            SetEntry(storeEntries, SlotKey(kSlotNameKeyFormat, i), name);
            SetEntry(storeEntries, SlotKey(kSlotPathKeyFormat, i), path);
        };
        for (int i = 0; i < 3; ++i) slot(i, pool[size_t(i)].name, pool[size_t(i)].path);
        slot(3, "a-again.bmp", pool[0].path);  // two slots, one file
        slot(4, pool[3].name, pool[3].path);    // no BMP
        slot(5, pool[4].name, pool[4].path);    // cut short
        slot(6, pool[5].name, pool[5].path);
        slot(7, pool[9].name, pool[9].path);    // a folder
        slot(8, pool[8].name, pool[8].path);    // gone before the start
        slot(10, "no-path.bmp", "");            // a name without a path
        slot(11, "", pool[6].path);             // a path without a name
        slot(12, std::string(5000, 'n') + ".bmp", pool[7].path);  // a name longer than the store keeps
    }

    PoolFile* Find(const std::string& path) {
        for (PoolFile& file : pool)
            if (file.path == path) return &file;
        return nullptr;
    }
    // A pool file, a usable one when asked and there is one.
    const PoolFile& PickFile(bool usable) {
        std::vector<const PoolFile*> choices;
        for (const PoolFile& file : pool)
            if (!usable || file.kind == FileKind::Good) choices.push_back(&file);
        if (choices.empty()) return pool.front();
        return *choices[size_t(random.Below(int32_t(choices.size())))];
    }
    FileKind KindAt(const std::string& path) {
        const PoolFile* file = Find(path);
        return file ? file->kind : FileKind::Missing;
    }
    bool Exists(const std::string& path) { return KindAt(path) != FileKind::Missing; }

    void Clear(PoolFile& file) {
        std::error_code ignored;
        std::filesystem::remove_all(file.path, ignored);
        file.kind = FileKind::Missing;
        file.bytes.clear();
    }
    void WriteUsable(PoolFile& file, const std::vector<uint8_t>& bytes) {
        Clear(file);
        if (!WriteBytes(file.path, bytes)) return Fault("cannot write " + file.path);
        file.kind = FileKind::Good;
        file.bytes = bytes;
        file.usableDigests.insert(DigestOf(bytes.data(), bytes.size()));
    }
    void WriteUnusable(PoolFile& file) {
        const std::vector<uint8_t> bytes = UnusableBytes(random);
        Clear(file);
        if (!WriteBytes(file.path, bytes)) return Fault("cannot write " + file.path);
        file.kind = FileKind::Bad;
        file.bytes = bytes;
    }
    void MakeFolder(PoolFile& file) {
        Clear(file);
        std::error_code error;
        if (!std::filesystem::create_directory(file.path, error)) return Fault("cannot make the folder " + file.path);
        file.kind = FileKind::Folder;
    }

    // A pool file replaced, grown, emptied of sense, deleted or turned into a folder; the held one half the time.
    void ChangeFile() {
        ++figures.fileChanges;
        PoolFile* file = nullptr;
        if (StartLibrary.HeldBitmap && random.Chance(50)) file = Find(StartLibrary.HeldBitmap->path);
        if (!file) file = &pool[size_t(random.Below(int32_t(pool.size())))];
        const char* what = "";
        switch (file->kind == FileKind::Good ? random.Weighted({35, 12, 25, 14, 14})
                                             : random.Weighted({70, 10, 0, 10, 10})) {
            case 0: WriteUsable(*file, MakeBmp(RandomPicture(random))), what = "replaced by another picture"; break;
            case 1: WriteUnusable(*file), what = "replaced by no usable BMP"; break;
            case 2: {
                std::vector<uint8_t> bytes = file->bytes;  // the same picture with bytes behind it
                for (int n = 1 + random.Below(300); n > 0; --n) bytes.push_back(uint8_t(random.Next()));
                WriteUsable(*file, bytes), what = "grown";
                break;
            }
            case 3: Clear(*file), what = "deleted"; break;
            case 4: MakeFolder(*file), what = "turned into a folder"; break;
        }
        Trace(Text(Shown(file->path), " ", what));
    }

    // Damage a settings file may carry: empty or overlong values, a name without a path or its key,
    // paths to nothing or to a folder, the older keys, keys no slot has.
    void DamageStore(StoreEntries& entries) {
        for (int n = 1 + random.Below(3); n > 0; --n) {
            const int slot = random.Chance(80) ? random.Below(kCaseSlots) : random.Below(kSlotCount);
            const std::string nameKey = SlotKey(kSlotNameKeyFormat, slot), pathKey = SlotKey(kSlotPathKeyFormat, slot);
            const PoolFile& file = pool[size_t(random.Below(int32_t(pool.size())))];
            const int kind = random.Below(10);
            switch (kind) {
                case 0: SetEntry(entries, nameKey, ""); break;
                case 1: SetEntry(entries, pathKey, ""); break;
                case 2: RemoveEntry(entries, pathKey); break;
                case 3: RemoveEntry(entries, nameKey); break;
                case 4: SetEntry(entries, nameKey, std::string(5000, '\x90') + "\xAF.bmp"); break;
                case 5: SetEntry(entries, pathKey, folder + "/" + std::string(5000, 'p') + ".bmp"); break;
                case 6: SetEntry(entries, pathKey, folder + "/never.bmp"); break;
                case 7:
                    SetEntry(entries, nameKey, file.name);
                    SetEntry(entries, pathKey, file.path);
                    break;
                case 8:
                    SetEntry(entries, kOlderSlotNameKey, file.name);
                    SetEntry(entries, kOlderSlotPathKey, file.path);
                    if (random.Chance(50)) {
                        RemoveEntry(entries, SlotKey(kSlotNameKeyFormat, 0));
                        RemoveEntry(entries, SlotKey(kSlotPathKeyFormat, 0));
                    }
                    break;
                default:
                    SetEntry(entries, "BmpFileName101", file.name);
                    SetEntry(entries, "BmpFilePath101", file.path);
                    SetEntry(entries, "BmpFileName-1", file.name);
                    SetEntry(entries, "BmpFileName05", file.name);
                    break;
            }
            Trace(Text("store damaged: slot ", slot, ", kind ", kind));
        }
    }

    // ---- memory ----

    void RefuseMemory() {
        if (refusalsLeft > 0) return AllowMemory();
        const int kind = random.Chance(60) ? kNativeSharedMemory : kNativeTemporaryMemory;
        const long long from = random.Chance(30) ? 0 : static_cast<long long>(sizeof(PixelYc)) * (50 + random.Below(3000));
        native_system::RefuseMemory(kind, from);
        (kind == kNativeSharedMemory ? sharedRefusedFrom : temporaryRefusedFrom) = from;
        refusalsLeft = 1 + random.Below(20);
        Trace(Text(kind == kNativeSharedMemory ? "shared" : "temporary", " memory refused from ", from, " bytes"));
    }
    void AllowMemory() {
        native_system::AllowAllMemory();
        sharedRefusedFrom = temporaryRefusedFrom = -1;
        refusalsLeft = 0;
    }
    bool Refused(int64_t bytes) const { return sharedRefusedFrom >= 0 && bytes >= sharedRefusedFrom; }

    // ---- settings ----

    HostedFilter* PickStart() { return starts[size_t(starts.size() > 1 && random.Chance(35) ? 1 : 0)]; }
    FilterKind KindOf(const HostedFilter* filter) const {
        for (const Member& m : chain)
            if (m.filter == filter) return m.kind;
        return FilterKind::Invert;
    }
    static ControlValues Controls(const HostedFilter* start) { return ReadControlValues(start->record); }
    std::string Describe(const HostedFilter* start) const {
        const ControlValues c = Controls(start);
        return Text(start == starts.front() ? "start" : "second start", " at ", c.x, ",", c.y, " ", c.width, "x",
                    c.height, " slot ", c.slot, " checks ", c.keepInside, c.preview, c.maskMode);
    }

    int32_t RegionValue(int track) {
        const int32_t size = track % 2 == 0 ? width : height;
        if (random.Chance(6)) return 0;
        return random.Chance(85) ? random.Below(size + 8) : random.Below(kTrackUpperBounds[track] + 1);
    }
    // The slots named, with a usable file at their path.
    std::vector<int32_t> UsableSlots() {
        std::vector<int32_t> slots;
        for (int32_t i = 0; i < kSlotCount; ++i)
            if (!expected.slotNames[size_t(i)].empty() && KindAt(expected.slotPaths[size_t(i)]) == FileKind::Good)
                slots.push_back(i);
        return slots;
    }
    // The slots whose path holds a file that is no usable BMP: the message box's.
    std::vector<int32_t> UnusableSlots() {
        std::vector<int32_t> slots;
        for (int32_t i = 0; i < kSlotCount; ++i)
            if (KindAt(expected.slotPaths[size_t(i)]) == FileKind::Bad) slots.push_back(i);
        return slots;
    }
    // Often a slot whose file is usable, where mask mode can hold, or one that brings the message box;
    // else any of the cases or any slot.
    int32_t SlotValue() {
        const int roll = random.Below(100);
        const std::vector<int32_t> slots = roll < 45 ? UsableSlots() : roll < 65 ? UnusableSlots() : std::vector<int32_t>{};
        if (!slots.empty()) return slots[size_t(random.Below(int32_t(slots.size())))];
        return roll < 85 ? random.Below(kCaseSlots) : roll < 92 ? 100 : random.Below(kSlotCount);
    }

    // One track or check box changed as the settings window does; UpdateSettings when notify.
    void ChangeSetting(bool notify) {
        HostedFilter* start = PickStart();
        const int roll = random.Below(100);
        if (roll < 50) {
            const int track = random.Below(4);
            host->SetTrack(start, track, RegionValue(track), false);
        } else if (roll < 66) {
            host->SetTrack(start, kTrackSlot, SlotValue(), false);
        } else if (roll < 84) {
            host->SetCheck(start, kCheckBitmap, random.Chance(75) ? 1 : 0, false);
        } else if (roll < 92) {
            host->SetCheck(start, kCheckInsideOnly, random.Below(2), false);
        } else {
            host->SetCheck(start, kCheckPreview, random.Chance(30) ? 1 : 0, false);
        }
        if (notify)
            CallUpdateSettings(start);
        else
            Trace("changed without UpdateSettings: " + Describe(start));
    }

    // A host that does not keep a track within its bounds: the value goes into the record as it is.
    void WriteUnclampedTrack() {
        HostedFilter* start = PickStart();
        const int track = random.Below(kTrackCount);
        const int32_t values[] = {-1, -7, INT32_MIN, INT32_MAX, kTrackUpperBounds[track] + 1, 1025, 721};
        start->trackValues[size_t(track)] = values[random.Below(7)];
        expected.unclampedTracks = true;
        unclamped = Unclamped{start, track, 1 + random.Below(8)};
        if (random.Chance(70))
            CallUpdateSettings(start);
        else
            Trace("written past its bounds: " + Describe(start));
    }
    static bool WithinBounds(const HostedFilter* start) {
        for (int i = 0; i < kTrackCount; ++i)
            if (start->trackValues[size_t(i)] < 0 || start->trackValues[size_t(i)] > kTrackUpperBounds[i]) return false;
        return true;
    }
    // A slot's name and path as the start filter reads them: none past the 101 slots.
    const std::string& SlotNameAt(int32_t slot) const { return SlotTextAt(expected.slotNames, slot); }
    const std::string& SlotPathAt(int32_t slot) const { return SlotTextAt(expected.slotPaths, slot); }
    static const std::string& SlotTextAt(const std::vector<std::string>& texts, int32_t slot) {
        static const std::string kNone;
        return slot >= 0 && slot < kSlotCount ? texts[size_t(slot)] : kNone;
    }

    // Mask mode asked for on a slot whose file is no usable BMP: the message box comes up.
    void TickOnUnusableFile() {
        HostedFilter* start = PickStart();
        std::vector<int32_t> slots = UnusableSlots();
        if (slots.empty()) {
            // Spoil the file of a named slot that is not the held one.
            for (int32_t i = 0; i < kCaseSlots && slots.empty(); ++i) {
                PoolFile* file = Find(expected.slotPaths[size_t(i)]);
                if (file && !(StartLibrary.HeldBitmap && StartLibrary.HeldBitmap->path == file->path)) {
                    WriteUnusable(*file);
                    Trace(Shown(file->path) + " replaced by no usable BMP");
                    slots.push_back(i);
                }
            }
            if (slots.empty()) return;
        }
        host->SetTrack(start, kTrackSlot, slots[size_t(random.Below(int32_t(slots.size())))], false);
        host->SetCheck(start, kCheckBitmap, 1, false);
        CallUpdateSettings(start);
    }

    Prediction Predict(const HostedFilter* start) {
        Prediction p;
        if (sharedRefusedFrom >= 0 || temporaryRefusedFrom >= 0) return p;
        p.valid = true;
        const StartLibraryState& s = StartLibrary;
        const ControlValues c = Controls(start);
        const std::string& name = SlotNameAt(c.slot);
        const std::string& path = SlotPathAt(c.slot);
        const bool holding = s.HeldBitmap != nullptr;
        const bool sameFile = holding && s.HeldBitmap->path == path;
        const FileKind kind = KindAt(path);
        // A negative side (tracks past their bounds) gives what 0 gives.
        const int32_t width = std::max(c.width, 0), height = std::max(c.height, 0);
        p.width = width, p.height = height;
        p.maskBefore = s.Range.Block().mask, p.rightBefore = s.Range.Block().right, p.bottomBefore = s.Range.Block().bottom;
        p.why = Text("slot ", c.slot, " named ", Shown(name), " at ", Shown(path), " (", KindName(kind), ")");
        if (c.maskMode != 1) return p;
        if (name.empty()) {
            p.box = !path.empty() && !sameFile && kind == FileKind::Bad;
            return p;
        }
        if (path.empty()) {
            p.maskMode = p.unchanged = true;
            return p;
        }
        if (!sameFile) {
            if (kind != FileKind::Good) {
                p.box = kind == FileKind::Bad;
                return p;
            }
            if (width == 0 && height == 0) {
                p.maskMode = true;
                p.heldPath = path;
                return p;
            }
        } else if (s.MaskBuiltFor.width == width && s.MaskBuiltFor.height == height) {
            p.maskMode = p.unchanged = true;
            p.heldPath = path;
            // After a frame in rectangle mode words 7 and 8 come back to the size the mask was built for.
            if (expected.rectangleOverHeldFile) p.rightBefore = s.MaskBuiltFor.width, p.bottomBefore = s.MaskBuiltFor.height;
            return p;
        }
        // A build: the MaskBuffer grows when W x H exceeds it; a reservation of 0 pixels, or of more
        // bytes than the address space holds, gets none; a count past 32 bits is no build at all.
        const int64_t pixels = int64_t(width) * height;
        const bool reservable = pixels > 0 && uint64_t(pixels) <= SIZE_MAX / sizeof(PixelYc);
        p.built = p.maskMode =
            pixels <= INT32_MAX && (pixels > s.Range.MaskCapacity() ? reservable : s.Range.Block().mask != nullptr);
        if (p.maskMode) p.heldPath = path;
        return p;
    }

    void CheckPrediction(const Prediction& p, int boxes) {
        ++figures.predictedSettings;
        const StartLibraryState& s = StartLibrary;
        const RangeStateBlock& r = s.Range.Block();
        const bool maskMode = s.Mode == RegionMode::Mask;
        const std::string heldPath = s.HeldBitmap ? s.HeldBitmap->path : "";
        std::string wrong;
        if (maskMode != p.maskMode) wrong = maskMode ? "mask mode" : "rectangle mode";
        else if (heldPath != p.heldPath) wrong = "held " + Shown(heldPath);
        else if (p.built && (!r.mask || r.right != p.width || r.bottom != p.height)) wrong = "no mask of W x H";
        else if (p.unchanged && (r.mask != p.maskBefore || r.right != p.rightBefore || r.bottom != p.bottomBefore))
            wrong = "a changed mask";
        else if (boxes != (p.box ? 1 : 0)) wrong = Text(boxes, " message boxes");
        if (!wrong.empty()) Fault("UpdateSettings left " + wrong + " for " + p.why);
    }

    // UpdateSettings as the host calls it, and what must hold when it returns.
    void CallUpdateSettings(HostedFilter* start) {
        Trace("UpdateSettings of " + Describe(start));
        const int exitsBefore = exits, nestedBefore = figures.nestedCalls, boxesBefore = figures.messageBoxes;
        const Prediction prediction = Predict(start);
        if (expected.panelExpected) expected.currentSlot = Controls(start).slot;
        host->UpdateSettings(start);
        expected.cornerKnown = false;  // a build places the mask's corner
        if (exits != exitsBefore) return;  // ended meanwhile: the call did nothing more, not even the redraw
        ++redraws[start];
        const ControlValues c = Controls(start);
        if (expected.panelExpected) expected.currentSlot = c.slot;
        const bool maskMode = StartLibrary.Mode == RegionMode::Mask;
        expected.settingsKnown = true;
        expected.settingsName = SlotNameAt(c.slot);
        expected.settingsPath = SlotPathAt(c.slot);
        if (c.maskMode != (maskMode ? 1 : 0))
            return Fault(Text("UpdateSettings left check box 2 at ", c.maskMode, " in ",
                              maskMode ? "mask" : "rectangle", " mode"));
        if (maskMode && expected.settingsName.empty()) return Fault("mask mode on a slot without a name");
        if (!maskMode) expected.rectangle = ExpectedRectangle{c.x, c.y, c.width, c.height};
        expected.rectangleOverHeldFile = false;
        if (prediction.valid && figures.nestedCalls == nestedBefore)
            CheckPrediction(prediction, figures.messageBoxes - boxesBefore);
    }

    // ---- the modal loops ----

    // One handler of each kind stays queued: each box and each dialog finds one, however deep.
    void QueueModalHandlers() {
        native_system::WhileNextMessageShown([this] { OnMessageBox(); });
        native_system::WhileNextFileDialogOpen([this] { OnFileDialog(); });
    }

    void OnMessageBox() {
        native_system::WhileNextMessageShown([this] { OnMessageBox(); });
        ++figures.messageBoxes;
        const native_system::MessageShown& box = native_system::MessagesShown().back();
        HostedFilter* owner = nullptr;
        for (HostedFilter* start : starts)
            if (start->record.settingsWindow == box.owner) owner = start;
        Trace("message box");
        if (!owner) return Fault("a message box owned by no start filter's settings window");
        if (box.caption != start_texts::kMessageCaption || box.text != start_texts::kBadFormatMessage)
            return Fault("a message box with other texts");
        // Shown right after the read of the slot's file: the file there is no usable BMP.
        const ControlValues c = Controls(owner);
        const std::string& path = SlotPathAt(c.slot);
        if (KindAt(path) != FileKind::Bad)
            return Fault("a message box for " + Shown(path) + ", which is " + KindName(KindAt(path)));
        if (expected.panelExpected) expected.currentSlot = c.slot;  // each round shows the slot it reads
        if (random.Chance(60)) RunNested(1 + random.Below(3));
    }

    void OnFileDialog() {
        native_system::WhileNextFileDialogOpen([this] { OnFileDialog(); });
        ++figures.fileDialogs;
        Trace("file dialog");
        if (random.Chance(50)) RunNested(1 + random.Below(3));
        answer = native_system::FileDialogAnswer{random.Chance(75), "", ""};
        if (answer.ok) {
            const PoolFile& file = PickFile(random.Chance(50));
            const int nameRoll = random.Below(100), pathRoll = random.Below(100);
            answer.name = nameRoll < 85 ? file.name : nameRoll < 93 ? std::string(4200, 'n') : "\x90\xAF.bmp";
            answer.path = pathRoll < 85 ? file.path
                          : pathRoll < 93 ? folder + "/" + std::string(4500, 'p') + ".bmp"
                                          : folder + "/never.bmp";
        }
        native_system::QueueFileDialogAnswer(answer);
    }

    void RunNested(int count) {
        if (depth >= kMaxDepth) return;
        ++depth;
        for (; count > 0 && nestedLeft > 0 && !ended && !failed; --count) {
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

    // ---- window messages and the file button ----

    void PressFileButton(uint32_t notification = 0) {
        auto* panel = static_cast<NativeWindow*>(StartLibrary.FileSelectPanel);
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
        const bool fits = answer.name.size() < kDialogBufferSize && answer.path.size() < kDialogBufferSize;
        if (!answer.ok || !fits || exits != exitsBefore || expected.currentSlot < 0 ||
            expected.currentSlot >= kSlotCount)
            return;
        ++figures.picks;
        expected.slotNames[size_t(expected.currentSlot)] = Cut(answer.name);
        expected.slotPaths[size_t(expected.currentSlot)] = Cut(answer.path);
        Trace(Text("picked ", Shown(answer.name), " at ", Shown(answer.path), " into slot ", expected.currentSlot));
    }

    void SendWindowMessage() {
        const Member& target = chain[size_t(random.Below(int32_t(chain.size())))];
        auto* window = static_cast<NativeWindow*>(target.filter->record.settingsWindow);
        const RangeStateBlock before = StartLibrary.Range.Block();
        const size_t dialogsBefore = native_system::FileDialogCalls().size();
        const int kind = random.Below(6);
        if (kind <= 1) {
            // RangeStateQuery as the apply filter sends it.
            RangeStateReply reply = nullptr;
            Trace("RangeStateQuery");
            NativeSystemSendMessage(window, kRangeStateQuery, reinterpret_cast<uintptr_t>(&reply), 0);
            const bool answers = target.kind == FilterKind::Start;
            if (reply != (answers ? &StartLibrary.Range.Block() : nullptr)) return Fault("a wrong answer to the query");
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
            NativeSystemSendMessage(static_cast<NativeWindow*>(StartLibrary.FileSelectPanel), kCommand, control, 0);
        } else {
            // The button's command with a notification code in the high word still opens the dialog.
            return PressFileButton(uint32_t(1 + random.Below(0xFFFF)));
        }
        if (std::memcmp(&before, &StartLibrary.Range.Block(), sizeof before) != 0 ||
            native_system::FileDialogCalls().size() != dialogsBefore)
            Fault("a message that is none of the start filter's changed something");
    }

    void SwitchFilter() {
        const Member& m = chain[size_t(random.Below(int32_t(chain.size())))];
        const bool on = random.Chance(75);
        host->SetActive(m.filter, on);
        Trace(Text(on ? "switched on: " : "switched off: ", m.filter->record.name ? m.filter->record.name : ""));
    }

    // ---- frames ----

    void NewFrameSize() {
        const int kind = random.Below(100);
        const int32_t widest = kind < 70 ? 32 : kind < 96 ? 120 : 320;
        const int32_t tallest = kind < 70 ? 24 : kind < 96 ? 90 : 240;
        width = random.Chance(2) ? 0 : 1 + random.Below(widest);
        height = random.Chance(2) ? 0 : 1 + random.Below(tallest);
        maxWidth = width + (random.Chance(30) ? random.Below(9) : 0);
        maxHeight = height + (random.Chance(30) ? random.Below(5) : 0);
    }

    // One frame down the chain; the model follows it filter by filter, and knows the outcome unless
    // the apply filter reads a region or a saved frame the model cannot tell.
    void Frame() {
        if (random.Chance(10)) NewFrameSize();
        ++figures.frames;
        HostFrame frame(width, height, maxWidth, maxHeight);
        for (PixelYc& p : frame.pixels) p = PixelYc{random.Component(), random.Component(), random.Component()};
        Trace(Text("frame ", width, "x", height, " in ", maxWidth, "x", maxHeight));

        std::vector<std::string> faults;
        const std::vector<PixelYc>* mask = checker.KnownMask(&faults);
        const RangeStateBlock& range = StartLibrary.Range.Block();
        const bool maskPresent = range.mask != nullptr;
        // A frame's mode: check box 2 as that start filter's frame reads it, mask mode while a MaskBuffer exists.
        auto frameMask = [&](const HostedFilter* start) { return maskPresent || Controls(start).maskMode == 1; };
        bool maskMode = false;  // of the last start filter that ran
        std::vector<PixelYc> model = frame.pixels, saved;
        // Past the tracks' bounds the region has no meaning the model could follow; only the checks hold.
        bool known = std::all_of(starts.begin(), starts.end(), WithinBounds), metMask = false;
        const HostedFilter* publisher = nullptr;
        auto region = [&](const HostedFilter* start) {
            const ControlValues c = Controls(start);
            ModelRegion out;
            out.x = c.x, out.y = c.y, out.width = c.width, out.height = c.height;
            out.keepInside = c.keepInside != 0;
            if (frameMask(start)) out.width = range.right, out.height = range.bottom, out.mask = mask;
            return out;
        };
        for (const Member& m : chain) {
            if (!m.filter->active) continue;
            switch (m.kind) {
                case FilterKind::Start: {
                    const ControlValues c = Controls(m.filter);
                    publisher = m.filter;
                    maskMode = frameMask(m.filter);
                    expected.keepInside = c.keepInside, expected.preview = c.preview;
                    expected.maxWidth = maxWidth, expected.maxHeight = maxHeight;
                    if (!maskMode) expected.rectangle = ExpectedRectangle{c.x, c.y, c.width, c.height};
                    if (!maskMode && StartLibrary.Mode == RegionMode::Mask) expected.rectangleOverHeldFile = true;
                    if (maskMode && maskPresent) expected.cornerKnown = true, expected.cornerX = c.x, expected.cornerY = c.y;
                    if (c.preview == 0) {
                        const int64_t need = int64_t(maxWidth) * maxHeight;
                        if (need > expected.snapshotCapacity) {
                            expected.snapshotCapacity = int32_t(need);
                            expected.snapshotPresent = need > 0 && !Refused(need * int64_t(sizeof(PixelYc)));
                        }
                        saved = model;
                    } else if (!known) {
                    } else if (!maskMode) {
                        model = Outlined(model, width, height, maxWidth, region(m.filter));
                    } else if (maskPresent) {
                        metMask = true;
                        if (mask)
                            model = ModelMaskPreview(model, width, height, maxWidth, region(m.filter));
                        else
                            known = false;
                    }
                    break;
                }
                case FilterKind::Invert:
                    if (known) model = ModelInvertFilter(model, width, height, maxWidth);
                    break;
                case FilterKind::Decoy: break;
                case FilterKind::Apply: {
                    HostedFilter* bound = expected.bound ? host->Find(expected.bound) : nullptr;
                    if (!bound || !bound->active) break;
                    AnsweredBy(bound);
                    if (KindOf(bound) != FilterKind::Start || expected.preview != 0 || !expected.snapshotPresent) break;
                    // The saved frame is this frame's only when a start filter ran before.
                    if (!known || !publisher || (maskMode && (!maskPresent || !mask))) {
                        known = false;
                        break;
                    }
                    metMask = metMask || maskMode;
                    model = ModelApply(saved, model, width, height, maxWidth, region(publisher));
                    break;
                }
            }
        }
        const std::vector<int32_t> results = host->RunChain(frame);
        for (const std::string& f : faults) Fault("before a frame: " + f);
        size_t index = 0;
        for (const Member& m : chain) {
            if (!m.filter->active) continue;
            const int32_t want = m.kind == FilterKind::Apply && !expected.bound ? 0 : 1;
            if (results[index++] != want) return Fault(Text("a filter's ProcessFrame returned ", results[index - 1]));
        }
        figures.digest = DigestOf(frame.pixels.data(), frame.pixels.size() * sizeof(PixelYc), figures.digest ^ 0x9E37);
        if (!known) return;
        ++figures.framesCompared;
        if (metMask) ++figures.maskFrames;
        // An empty frame has no pixels to compare (and no buffer to hand memcmp).
        if (frame.pixels.empty() || SamePixels(frame.pixels, model)) return;
        size_t i = 0;
        while (SamePixel(frame.pixels[i], model[i])) ++i;
        const PixelYc got = frame.pixels[i], want = model[i];
        Fault(Text("the frame differs from the model at row ", i / size_t(maxWidth), ", column ", i % size_t(maxWidth),
                   ": ", got.y, ",", got.cb, ",", got.cr, " for ", want.y, ",", want.cb, ",", want.cr, " (",
                   maskMode ? "mask" : "rectangle", " mode)"));
    }

    // ---- reports ----

    void Trace(const std::string& line) {
        std::string text = Text("#", figures.operations, " ", std::string(size_t(depth) * 2, ' '), line);
        if (printTrace) std::printf("%s\n", text.c_str());
        trace.push_back(std::move(text));
        if (trace.size() > kTraceLines) trace.pop_front();
    }

    void Fault(const std::string& what) {
        ++figures.faults;
        if (failed) return;
        failed = true;
        std::string text = Text("call #", figures.operations, " at depth ", depth, ": ", what, "\nthe calls before it:");
        for (const std::string& line : trace) text += "\n  " + line;
        figures.firstFault = text;
    }

    std::string folder;
    Random random;
    CallFigures figures;
    WholeStateChecker checker;
    ExpectedState expected;
    bool printTrace = false;
    std::deque<std::string> trace;
    bool failed = false;

    std::unique_ptr<Host> host;
    Scene scene = Scene::Standard;
    std::vector<Member> chain;  // the host's list, which is the chain's order
    std::vector<HostedFilter*> starts;
    HostedFilter* apply = nullptr;
    StoreEntries storeEntries;  // the start filter's settings file between hosts
    std::map<const HostedFilter*, int> redraws;

    std::vector<PoolFile> pool;
    int32_t width = 1, height = 1, maxWidth = 1, maxHeight = 1;

    bool ended = false;      // ExitFilter ran inside a call; InitFilter comes next
    int exits = 0;           // ExitFilter rounds so far, nested ones included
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

CallRunner::CallRunner(const std::string& folder, uint32_t seed) : driver_(std::make_unique<Driver>(folder, seed)) {}
CallRunner::~CallRunner() = default;
bool CallRunner::Step() { return driver_->Step(); }
void CallRunner::CheckNow(const char* when) { driver_->CheckNow(when); }
CallFigures CallRunner::Figures() const { return driver_->Figures(); }

CallFigures RunCalls(const std::string& folder, uint32_t seed, int operations) {
    CallRunner runner(folder, seed);
    for (int i = 0; i < operations && runner.Step(); ++i) {
    }
    return runner.Figures();
}

std::string DescribeCalls(const CallFigures& f) {
    return Text(f.operations, " calls and ", f.nestedCalls, " nested ones in ", f.scenes, " hosts (", f.restarts,
                " restarts); ", f.frames, " frames, ", f.framesCompared, " compared with the model (", f.maskFrames, " with a mask); ", f.messageBoxes,
                " message boxes, ", f.fileDialogs, " file dialogs, ", f.picks, " picks; ", f.predictedSettings,
                " settings outcomes foretold, ", f.masksVerified, " masks checked against the reference; ",
                f.fileChanges, " file changes; ", f.faults, " faults");
}

CallPlan CallPlanFromEnvironment() {
    CallPlan plan{20240917, 4000};
    if (const char* operations = std::getenv("VELMORA_CALLS_OPERATIONS"); operations && std::atoi(operations) > 0)
        plan.operations = std::atoi(operations);
    if (const char* seed = std::getenv("VELMORA_CALLS_SEED"); seed && *seed)
        plan.seed = uint32_t(std::strtoul(seed, nullptr, 10));
    return plan;
}
