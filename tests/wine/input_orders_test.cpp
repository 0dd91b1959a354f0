// The native input cases on the real DLLs in our host under wine: the orders both
// runners share (tests/support/input_orders.*) with real windows, slot paths around
// MAX_PATH, device names and \\.\ paths as a slot's file, a file the system will not
// open for reading, and one that another program holds without sharing. Each ends in
// the filter's ordinary answer; none shows a box, waits, crashes or builds a mask from
// anything but the slot's own file.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pair/range_state_query.h"
#include "pair/start_controls.h"
#include "platform/file_reading.h"
#include "start/resource_ids.h"
#include "start/start_texts.h"
#include "testhost/emulator/builtin_filters.h"
#include "testhost/emulator/colour_conversion.h"
#include "testhost/emulator/host.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/input_orders.h"
#include "tests/support/slot_outcome.h"
#include "tests/support/temporary_folder.h"
#include "tests/wine/dialog_driver.h"
#include "tests/wine/wine_test_support.h"

namespace {
using namespace start_controls;

const char kOpenTitle[] = "\x83r\x83\x62\x83g\x83}\x83\x62\x83v\x82\xF0\x8AJ\x82\xAD";  // ビットマップを開く

// Ends the program when a case has not finished in time: a read that waits would
// otherwise hold the run until its time limit.
class HangWatch {
public:
    explicit HangWatch(DWORD seconds) : done_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        watcher_ = std::thread([this, seconds] {
            if (WaitForSingleObject(done_, seconds * 1000) != WAIT_TIMEOUT) return;
            std::fprintf(stderr, "the case waited for more than %lu s\n", static_cast<unsigned long>(seconds));
            std::fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 3);
        });
    }
    ~HangWatch() {
        SetEvent(done_);
        watcher_.join();
        CloseHandle(done_);
    }

private:
    HANDLE done_;
    std::thread watcher_;
};

// Answers and counts the dialogs that the test's thread shows while it lives (around an
// UpdateSettings only the start filter's message box can come), so that a box shows as a
// count instead of a wait. Nothing here sends the test's thread a message: it is waiting.
class BoxWatch {
public:
    BoxWatch() : thread_(GetCurrentThreadId()), watcher_([this] { Run(); }) {}
    ~BoxWatch() { Stop(); }
    size_t Stop() {
        stop_ = true;
        if (watcher_.joinable()) watcher_.join();
        return answered_.size();
    }

private:
    static BOOL CALLBACK Answer(HWND window, LPARAM param) {
        auto* self = reinterpret_cast<BoxWatch*>(param);
        char name[16] = {};
        GetClassNameA(window, name, sizeof name);
        if (std::strcmp(name, "#32770") == 0 && IsWindowVisible(window) && self->answered_.insert(window).second)
            PostMessageA(window, WM_COMMAND, IDOK, 0);
        return TRUE;
    }
    void Run() {
        while (!stop_) {
            EnumThreadWindows(thread_, Answer, reinterpret_cast<LPARAM>(this));
            Sleep(30);
        }
    }
    DWORD thread_;
    std::atomic<bool> stop_{false};
    std::set<HWND> answered_;
    std::thread watcher_;
};

HWND SettingsWindowOf(HostedFilter* filter) { return static_cast<HWND>(filter->record.settingsWindow); }

std::vector<HWND> PanelsOf(HostedFilter* filter) {
    std::vector<HWND> panels;
    for (HWND child = GetWindow(SettingsWindowOf(filter), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgItem(child, IDC_SELECT_FILE_BUTTON) && GetDlgItem(child, IDC_SLOT_LABEL)) panels.push_back(child);
    return panels;
}

std::string ControlText(HWND dialog, int id) {
    std::vector<char> text(1024, '\0');
    GetWindowTextA(GetDlgItem(dialog, id), text.data(), int(text.size()));
    return text.data();
}

int32_t ClientHeight(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    return rect.bottom;
}

// 1 x 1, 24 bits, of one grey.
std::vector<uint8_t> Grey(uint32_t level) { return MakeBmp(Picture(24, 1, {{level * 0x010101u}})); }

// A file at a path the ANSI calls refuse for its length, written the way the system allows.
bool WriteLongPath(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::wstring wide = L"\\\\?\\" + std::wstring(path.begin(), path.end());  // ASCII paths only
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    return ok;
}

// ---- Orders of callbacks ----

class InputOrdersUnderWine : public ::testing::TestWithParam<InputOrderCase> {
protected:
    void SetUp() override {
        folder = MakeTemporaryFolder("input-orders");
        ASSERT_FALSE(folder.empty());
        host = std::make_unique<Host>(folder);
        start = host->LoadPlugin(StartLibraryPath());
        host->AddFilter(BuiltinFilterTable(BuiltinKind::Invert));
        apply = host->LoadPlugin(ApplyLibraryPath());
        ASSERT_TRUE(start && apply);
    }
    void TearDown() override {
        if (host) host->ExitAll();
    }
    // The chain and how the real windows show it.
    InputOrderChain Chain() {
        InputOrderChain chain{};
        chain.host = host.get();
        chain.start = start;
        chain.apply = apply;
        chain.folder = folder;
        chain.separator = '\\';
        HostedFilter* filter = start;
        chain.panels = [filter] {
            std::vector<WindowHandle> panels;
            for (HWND panel : PanelsOf(filter)) panels.push_back(panel);
            return panels;
        };
        chain.clientHeight = [](WindowHandle window) { return ClientHeight(static_cast<HWND>(window)); };
        chain.label = [](WindowHandle panel) { return ControlText(static_cast<HWND>(panel), IDC_SLOT_LABEL); };
        chain.pick = [](WindowHandle panel, const std::string& path) {
            DialogDriver driver(kOpenTitle, [&](HWND dialog) { TypePathAndConfirm(dialog, path); });
            SendMessageA(static_cast<HWND>(panel), WM_COMMAND, MAKEWPARAM(IDC_SELECT_FILE_BUTTON, BN_CLICKED), 0);
            EXPECT_TRUE(driver.Acted()) << "no file dialog";
        };
        chain.range = [filter] { return QueryRangeState(filter); };
        chain.destroyed = [](WindowHandle window) { return !IsWindow(static_cast<HWND>(window)); };
        return chain;
    }
    HangWatch hangWatch{60};
    std::string folder;
    std::unique_ptr<Host> host;
    HostedFilter* start = nullptr;
    HostedFilter* apply = nullptr;
};

TEST_P(InputOrdersUnderWine, EndInTheOrdinaryAnswer) {
    InputOrderChain chain = Chain();
    GetParam().run(chain);
    if (!chain.start) start = nullptr;  // unloaded by the case
}

INSTANTIATE_TEST_SUITE_P(Orders, InputOrdersUnderWine, ::testing::ValuesIn(InputOrderCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The start filter and a slot's file ----

// How the slot's path reaches the slot: from the store through InitFilter's existence test,
// or picked in the panel's file dialog after InitFilter.
enum class Road { Store, Pick };
enum class Expect {
    OwnMask,        // the mask of the slot's own file
    NoMask,         // the rectangle again, without a box
    OwnMaskOrNone,  // at the system's length limit: either of the two, never another file's mask
};

using Outcome = SlotOutcome;

class SlotFileUnderWine : public ::testing::Test {
protected:
    void SetUp() override {
        folder = MakeTemporaryFolder("slot-file");
        ASSERT_FALSE(folder.empty());
        host = std::make_unique<Host>(folder);
        start = host->LoadPlugin(StartLibraryPath());
        ASSERT_NE(start, nullptr);
    }
    void TearDown() override {
        if (host) host->ExitAll();
    }
    const int32_t* Words() {
        int32_t* words = nullptr;
        SendMessageA(SettingsWindowOf(start), kRangeStateQuery, reinterpret_cast<WPARAM>(&words), 0);
        return words;
    }
    // Slot 0 holds path; check box 2 ticked with a 1 x 1 region.
    Outcome TickSlot(const std::string& path, Road road) {
        const std::string name = FileNameOf(path);
        if (road == Road::Store) {
            start->store->Save("BmpFileName0", name);
            start->store->Save("BmpFilePath0", path);
        }
        host->InitFilter(start);
        const std::vector<HWND> panels = PanelsOf(start);
        Outcome outcome;
        if (panels.size() != 1) {
            ADD_FAILURE() << "no panel";
            return outcome;
        }
        if (road == Road::Pick) {
            DialogDriver driver(kOpenTitle, [&](HWND dialog) { TypePathAndConfirm(dialog, path); });
            SendMessageA(panels[0], WM_COMMAND, MAKEWPARAM(IDC_SELECT_FILE_BUTTON, BN_CLICKED), 0);
            EXPECT_TRUE(driver.Acted()) << "no file dialog";
        }
        outcome.keptInSlot = ControlText(panels[0], IDC_SLOT_LABEL) == "0:" + name;
        Tick(&outcome);
        return outcome;
    }
    void Tick(Outcome* outcome) {
        host->SetTrack(start, kTrackWidth, 1, false);
        host->SetTrack(start, kTrackHeight, 1, false);
        BoxWatch boxes;
        host->SetCheck(start, kCheckBitmap, 1);
        outcome->boxes = boxes.Stop();
        Read(outcome);
    }
    void Read(Outcome* outcome) {
        outcome->bitmapCheck = start->checkValues[kCheckBitmap];
        const int32_t* words = Words();
        outcome->maskBuilt = words && words[10] != 0;
        if (outcome->maskBuilt) outcome->maskY = reinterpret_cast<const PixelYc*>(uintptr_t(uint32_t(words[10])))->y;
        const char* const* names = start->record.checkNames;
        outcome->rectangleNames = std::strcmp(names[kCheckInsideOnly], start_texts::kCheckInsideOnly) == 0 &&
                                  std::strcmp(names[kCheckBitmap], start_texts::kCheckBitmap) == 0;
    }
    // Slot 0's path as ExitFilter writes it to the store; the host is gone afterwards.
    std::string StoredPathAfterExit() {
        host->ExitAll();
        std::string stored = "<not written>";
        start->store->Load("BmpFilePath0", &stored);
        host.reset();
        return stored;
    }
    HangWatch hangWatch{90};
    std::string folder;
    std::unique_ptr<Host> host;
    HostedFilter* start = nullptr;
};

// Each length's path is the next one cut by a byte, and each names a picture of its own grey:
// a path cut anywhere on the way would show as another grey. Past the limit the ANSI calls
// refuse the path whole: the existence test empties the slot, and a picked one is not opened.
struct LengthCase {
    size_t length;
    Road road;
    Expect expect;
    bool keptInSlot;  // to ExitFilter, also when its file does not load
};
std::ostream& operator<<(std::ostream& out, const LengthCase& c) { return out << c.length << " bytes"; }

class SlotPathsUnderWine : public SlotFileUnderWine, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(SlotPathsUnderWine, LoadItsOwnFileOrNothing) {
    const LengthCase& c = GetParam();
    ASSERT_LT(folder.size() + 20, 259u);
    const std::string stem = folder + "\\" + std::string(258 - folder.size() - 1, 'm');
    const std::string tails[] = {"a", "ab", "abc"};
    for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(WriteLongPath(stem + tails[i], Grey(uint32_t(40 + 60 * i)))) << i;
    const std::string path = c.length <= 261 ? (stem + "abc").substr(0, c.length)
                                             : stem + "abc" + std::string(c.length - 261, 'z');
    ASSERT_EQ(path.size(), c.length);

    const Outcome outcome = TickSlot(path, c.road);
    RecordProperty("mask", outcome.maskBuilt ? "its own file's" : "none");
    const uint32_t ownLevel = uint32_t(40 + 60 * (c.length - 259));
    if (c.expect == Expect::OwnMask) {
        ExpectOwnMask(outcome, ownLevel);
    } else if (c.expect == Expect::NoMask) {
        ExpectNoMask(outcome);
    } else if (outcome.maskBuilt) {
        ExpectOwnMask(outcome, ownLevel);
    } else {
        ExpectNoMask(outcome);
    }
    // The slot holds the whole path or nothing, and ExitFilter writes back exactly that.
    EXPECT_EQ(StoredPathAfterExit(), c.keptInSlot || outcome.maskBuilt ? path : "");
}

// 259 bytes and the terminator fill MAX_PATH. The system accepts 260 bytes or not (wine does,
// Windows does not); from 261 on it refuses them.
INSTANTIATE_TEST_SUITE_P(Lengths, SlotPathsUnderWine,
                         ::testing::Values(LengthCase{259, Road::Store, Expect::OwnMask, true},
                                           LengthCase{260, Road::Store, Expect::OwnMaskOrNone, false},
                                           LengthCase{261, Road::Store, Expect::NoMask, false},
                                           LengthCase{261, Road::Pick, Expect::NoMask, true},
                                           LengthCase{262, Road::Pick, Expect::NoMask, true},
                                           LengthCase{4095, Road::Store, Expect::NoMask, false}),
                         [](const ::testing::TestParamInfo<LengthCase>& info) {
                             return std::string(info.param.road == Road::Store ? "Stored" : "Picked") +
                                    std::to_string(info.param.length) + "Bytes";
                         });

// Device names, \\.\ paths, a named pipe and Unix devices through wine's Z: drive as a slot's
// file: none is read, so none waits, shows the box or gives a mask. The existence test keeps
// some (CON, NUL, COM1 exist everywhere) and drops others; the read refuses what it keeps.
struct DeviceCase {
    const char* name;
    std::string path;
    Road road;
};
std::ostream& operator<<(std::ostream& out, const DeviceCase& c) { return out << c.name; }

const char kPipePath[] = "\\\\.\\pipe\\velmora-input-orders";

// A named pipe with a server waiting for its client.
HANDLE ListeningPipe() {
    return CreateNamedPipeA(kPipePath, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0,
                            nullptr);
}

const DeviceCase kDeviceCases[] = {
    {"Con", "CON", Road::Store},
    {"Nul", "NUL", Road::Store},
    {"Com1", "COM1", Road::Store},
    {"Aux", "AUX", Road::Store},
    {"ConIn", "CONIN$", Road::Store},
    // A device name with an extension, in any folder, is still the device.
    {"ConBmp", "CON.bmp", Road::Store},
    {"NulBmpInAFolder", "C:\\NUL.bmp", Road::Store},
    {"DotNul", "\\\\.\\NUL", Road::Store},
    {"DotCon", "\\\\.\\CON", Road::Store},
    {"DotCom1", "\\\\.\\COM1", Road::Store},
    {"DotPhysicalDrive0", "\\\\.\\PhysicalDrive0", Road::Store},
    {"DotVolume", "\\\\.\\C:", Road::Store},
    {"NamedPipe", kPipePath, Road::Store},
    {"UnixDevZero", "Z:\\dev\\zero", Road::Store},
    {"PickedUnixDevZero", "Z:\\dev\\zero", Road::Pick},
    {"PickedUnixDevNull", "Z:\\dev\\null", Road::Pick},
};

class SlotDevicesUnderWine : public SlotFileUnderWine, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(SlotDevicesUnderWine, GiveNoMaskAndNoBox) {
    const DeviceCase& c = GetParam();
    HANDLE pipe = c.path == kPipePath ? ListeningPipe() : INVALID_HANDLE_VALUE;
    const Outcome outcome = TickSlot(c.path, c.road);
    if (pipe != INVALID_HANDLE_VALUE) CloseHandle(pipe);
    ExpectNoMask(outcome);
    // The slot holds the path as it came, or nothing: ExitFilter writes back exactly that.
    RecordProperty("slot", outcome.keptInSlot ? "kept, refused by the read" : "emptied by InitFilter");
    EXPECT_EQ(StoredPathAfterExit(), outcome.keptInSlot ? c.path : "");
}

INSTANTIATE_TEST_SUITE_P(Names, SlotDevicesUnderWine, ::testing::ValuesIn(kDeviceCases),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

// The read road itself, for the paths the existence test empties before any read: the
// platform layer of the DLLs refuses each at once.
TEST(Win32FileReading, RefusesEveryDeviceWithoutReadingOrWaiting) {
    HangWatch hangWatch{60};
    HANDLE pipe = ListeningPipe();
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    for (const DeviceCase& c : kDeviceCases) {
        uint8_t* data = reinterpret_cast<uint8_t*>(1);
        size_t size = 1;
        EXPECT_EQ(PlatformReadWholeFile(c.path.c_str(), &data, &size), FileReadResult::CannotOpen) << c.name;
        EXPECT_EQ(data, nullptr) << c.name;
        EXPECT_EQ(size, 0u) << c.name;
    }
    CloseHandle(pipe);
}

// A system file that nobody may read, root included: a write-only switch of the kernel, through
// wine's Z: drive. (A Unix file of mode 000 denies nothing to root, as which CI may run.)
TEST_F(SlotFileUnderWine, AFileThatNoUserMayReadEndsMaskModeQuietly) {
    const char* path = "Z:\\sys\\bus\\pci\\rescan";
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        GTEST_SKIP() << path << " is not on this system";
    HANDLE probe =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    const DWORD error = GetLastError();
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        GTEST_SKIP() << path << " can be opened for reading here";
    }
    ASSERT_EQ(error, DWORD(ERROR_ACCESS_DENIED));
    const Outcome outcome = TickSlot(path, Road::Store);
    EXPECT_TRUE(outcome.keptInSlot);
    ExpectNoMask(outcome);
}

// ---- A file another program holds without sharing ----

// velmora-file-holder.exe, beside the tests, holding path until Release.
class FileHolder {
public:
    explicit FileHolder(const std::string& path) {
        char readyName[64], releaseName[64];
        std::snprintf(readyName, sizeof readyName, "velmora-held-%lu-%d", GetCurrentProcessId(), ++count_);
        std::snprintf(releaseName, sizeof releaseName, "velmora-release-%lu-%d", GetCurrentProcessId(), count_);
        ready_ = CreateEventA(nullptr, TRUE, FALSE, readyName);
        release_ = CreateEventA(nullptr, TRUE, FALSE, releaseName);
        std::string command(1, '"');
        command.append(ProgramFolder()).append("\\velmora-file-holder.exe\" \"").append(path).append("\" ");
        command.append(readyName).append(" ").append(releaseName).append(" ");
        command.append(std::to_string(GetCurrentProcessId()));
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_))
            return;
        HANDLE either[] = {ready_, process_.hProcess};
        // The case's HangWatch ends a holder that never comes.
        holding_ = WaitForMultipleObjects(2, either, FALSE, INFINITE) == WAIT_OBJECT_0;
    }
    ~FileHolder() {
        Release();
        CloseHandle(ready_);
        CloseHandle(release_);
    }
    bool Holding() const { return holding_; }
    // The exit status once it has let go: 0 after a release.
    DWORD Release() {
        if (!process_.hProcess) return DWORD(-1);
        SetEvent(release_);
        WaitForSingleObject(process_.hProcess, INFINITE);
        GetExitCodeProcess(process_.hProcess, &exitCode_);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
        process_ = PROCESS_INFORMATION{};
        holding_ = false;
        return exitCode_;
    }

private:
    static inline int count_ = 0;
    HANDLE ready_ = nullptr, release_ = nullptr;
    PROCESS_INFORMATION process_{};
    bool holding_ = false;
    DWORD exitCode_ = DWORD(-1);
};

class HeldSlotFileUnderWine : public SlotFileUnderWine {};

TEST_F(HeldSlotFileUnderWine, AFileHeldWithoutSharingEndsMaskModeQuietlyUntilItIsLetGo) {
    const std::string path = folder + "\\held.bmp";
    ASSERT_TRUE(WriteBytes(path, Grey(120)));
    start->store->Save("BmpFileName0", "held.bmp");
    start->store->Save("BmpFilePath0", path);
    FileHolder holder(path);
    ASSERT_TRUE(holder.Holding()) << "the holder did not start";
    // The existence test needs no open: the slot stays; the read is refused.
    const Outcome held = TickSlot(path, Road::Store);
    EXPECT_TRUE(held.keptInSlot);
    ExpectNoMask(held);

    EXPECT_EQ(holder.Release(), 0u);
    Outcome free;
    Tick(&free);
    ExpectOwnMask(free, 120);
}

// Loaded before another program takes it: the bytes are in memory, and a new size is built from them.
TEST_F(HeldSlotFileUnderWine, AFileHeldAfterItLoadedKeepsItsMask) {
    const std::string path = folder + "\\held.bmp";
    ASSERT_TRUE(WriteBytes(path, Grey(120)));
    const Outcome loaded = TickSlot(path, Road::Store);
    ExpectOwnMask(loaded, 120);
    FileHolder holder(path);
    ASSERT_TRUE(holder.Holding()) << "the holder did not start";
    BoxWatch boxes;
    host->SetTrack(start, kTrackWidth, 2);
    EXPECT_EQ(boxes.Stop(), 0u);
    Outcome rebuilt;
    Read(&rebuilt);
    EXPECT_EQ(rebuilt.bitmapCheck, 1);
    ASSERT_TRUE(rebuilt.maskBuilt);
    EXPECT_EQ(Words()[7], 2);
    EXPECT_EQ(rebuilt.maskY, GreyY(120));
    EXPECT_EQ(holder.Release(), 0u);
}
}  // namespace
