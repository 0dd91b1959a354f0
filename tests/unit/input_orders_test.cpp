// Orders of callbacks and slot files that a host and a user can give: the orders both
// runners share (tests/support/input_orders.*: the apply filter's frame before any
// InitFilter, InitFilter twice), slot paths at and past the
// system's path limit, devices, FIFOs and sockets as a slot's file, a file that may
// not be read, and one locked by another process. Each ends in the filter's ordinary
// answer or its one message box; none waits, crashes or builds a mask from anything
// but the slot's own file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "apply/apply_callbacks.h"
#include "pair/start_controls.h"
#include "start/start_texts.h"
#include "testhost/emulator/colour_conversion.h"
#include "testhost/tools/file_paths.h"
#include "tests/support/input_orders.h"
#include "tests/support/native_query.h"
#include "tests/support/slot_outcome.h"
#include "tests/support/start_filter_fixture.h"

namespace {
using namespace start_controls;

// A case that waits (a FIFO opened for reading, a locked file) ends the program
// instead of the run's time limit.
constexpr unsigned kSecondsBeforeHang = 30;

// ---- Orders of callbacks ----

class CallbackOrders : public ::testing::TestWithParam<InputOrderCase> {
protected:
    void SetUp() override {
        ResetStartLibrary();
        ResetApplyLibrary();
        native_system::AllowAllMemory();
        native_system::ResetRecords();
        alarm(kSecondsBeforeHang);
        folder = MakeTemporaryFolder("input-orders");
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override {
        alarm(0);
        ResetStartLibrary();
        ResetApplyLibrary();
    }
    // Start, invert, apply, with none of them set up yet, and how the native system shows them.
    InputOrderChain Chain() {
        InputOrderChain chain{};
        chain.host = &host;
        chain.start = host.AddFilter(*StartFilterTable(), "start");
        host.AddFilter(BuiltinFilterTable(BuiltinKind::Invert));
        chain.apply = host.AddFilter(*ApplyFilterTable(), "apply");
        chain.folder = folder;
        chain.separator = '/';
        HostedFilter* start = chain.start;
        chain.panels = [start] {
            std::vector<WindowHandle> panels;
            auto* window = static_cast<NativeWindow*>(start->record.settingsWindow);
            for (int i = 0; i < window->childCount; ++i)
                if (NativeSystemFindChild(window->children[i], IDC_SELECT_FILE_BUTTON)) panels.push_back(window->children[i]);
            return panels;
        };
        chain.clientHeight = [](WindowHandle window) { return static_cast<NativeWindow*>(window)->clientHeight; };
        chain.label = [](WindowHandle panel) {
            const NativeWindow* label = NativeSystemFindChild(static_cast<NativeWindow*>(panel), IDC_SLOT_LABEL);
            return std::string(label ? label->text : "<no label>");
        };
        chain.pick = [](WindowHandle panel, const std::string& path) {
            native_system::QueueFileDialogAnswer({true, FileNameOf(path), path});
            NativeSystemSendMessage(static_cast<NativeWindow*>(panel), 0x0111 /* WM_COMMAND */, IDC_SELECT_FILE_BUTTON, 0);
        };
        chain.range = [start] { return QueryRangeStateOf(*start); };
        chain.bound = [] {
            return InputOrderChain::Binding{ApplyLibrary.StartFilterRecord, ApplyLibrary.StartFilterWindow};
        };
        return chain;
    }
    std::string folder;
    Host host;
};

TEST_P(CallbackOrders, EndInTheOrdinaryAnswer) {
    InputOrderChain chain = Chain();
    GetParam().run(chain);
}

INSTANTIATE_TEST_SUITE_P(Orders, CallbackOrders, ::testing::ValuesIn(InputOrderCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The start filter and a slot's file ----

// 1 x 1, 24 bits, of one grey.
BmpPicture Grey(uint32_t level) { return Picture(24, 1, {{level * 0x010101u}}); }

// How the slot's path reaches the slot: from the store through InitFilter's existence test,
// picked in the panel's file dialog after InitFilter, or put there as a pick leaves it (for
// what neither the store nor the dialog can hand over).
enum class Road { Store, Dialog, Pick };
// What ticking check box 2 gives: the slot's own mask, or the rectangle again without a word.
enum class Expect { OwnMask, NoMask };

// What the filter made of a ticked slot.
using Outcome = SlotOutcome;

class SlotFileTest : public StartFilterFixture {
protected:
    void SetUp() override {
        StartFilterFixture::SetUp();
        alarm(kSecondsBeforeHang);
    }
    void TearDown() override {
        alarm(0);
        for (int descriptor : held) close(descriptor);
        StartFilterFixture::TearDown();
    }
    // Slot 0 holds path, check box 2 is ticked with a 1 x 1 region.
    Outcome TickSlot(const std::string& path, Road road) {
        const std::string name = FileNameOf(path);
        if (road == Road::Store) {
            Store("BmpFileName0", name);
            Store("BmpFilePath0", path);
        }
        host->InitFilter(start);
        if (road == Road::Dialog) {
            native_system::QueueFileDialogAnswer({true, name, path});
            PressSelectButton();
        }
        if (road == Road::Pick) SetSlot(0, name, path);
        Outcome outcome;
        outcome.keptInSlot = SlotPath(StartLibrary.BitmapSlots, 0) == path;
        host->SetTrack(start, kTrackWidth, 1, false);
        host->SetTrack(start, kTrackHeight, 1, false);
        host->SetCheck(start, kCheckBitmap, 1);
        outcome.bitmapCheck = Check(kCheckBitmap);
        outcome.maskBuilt = StartLibrary.Range.Block().mask != nullptr;
        if (outcome.maskBuilt) outcome.maskY = StartLibrary.Range.Block().mask[0].y;
        outcome.boxes = native_system::MessagesShown().size();
        outcome.rectangleNames = CheckName(kCheckInsideOnly) == start_texts::kCheckInsideOnly &&
                                 CheckName(kCheckBitmap) == start_texts::kCheckBitmap;
        return outcome;
    }
    // Directories of 200-byte names below the folder, as deep as a path of length bytes allows
    // with room for a last name of 50 to 250 bytes.
    std::string DeepFolder(size_t length) {
        std::string path = folder;
        while (length - path.size() - 1 > 250) {
            path += "/" + std::string(200, 'd');
            if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return "";
        }
        return path;
    }
    std::vector<int> held;  // descriptors that keep a FIFO's writer or a socket open
};

// Each length's path is the next one cut by a byte, and each names a picture of its own grey:
// a path cut anywhere on the way would show as another grey.
struct LengthCase {
    size_t length;
    Road road;
    Expect expect;
};
std::ostream& operator<<(std::ostream& out, const LengthCase& c) { return out << c.length << " bytes"; }

class SlotPathLength : public SlotFileTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(SlotPathLength, LoadsItsOwnFileOrNothing) {
    const LengthCase& c = GetParam();
    // Two chains: around the Windows limit of 260, and around the system's limit of 4096 with
    // its terminator, which the store's 4095 bytes reach.
    const size_t shortest = c.length < 1000 ? 259 : 4095;
    const std::string parent = shortest == 259 ? folder : DeepFolder(4095);
    ASSERT_FALSE(parent.empty());
    ASSERT_LT(parent.size() + 10, shortest);
    const std::string stem = parent + "/" + std::string(shortest - 1 - parent.size() - 1, 'm');
    std::vector<std::string> chain;
    for (const char* tail : {"a", "ab", "abc"}) {
        chain.push_back(stem + tail);
        WriteBytes(chain.back(), MakeBmp(Grey(uint32_t(40 + 60 * (chain.size() - 1)))));  // fails past the limit
    }
    std::string path = stem + "abc";
    if (c.length < 1000) path.resize(c.length);
    else path = c.length <= path.size() ? path.substr(0, c.length) : path + std::string(c.length - path.size(), 'z');
    ASSERT_EQ(path.size(), c.length);

    const Outcome outcome = TickSlot(path, c.road);
    if (c.expect == Expect::OwnMask) {
        EXPECT_TRUE(outcome.keptInSlot);
        ExpectOwnMask(outcome, uint32_t(40 + 60 * (c.length - shortest)));
    } else {
        ExpectNoMask(outcome);
    }
}

// Natively a path takes up to 4095 bytes; 4096 and more name nothing, whatever their first 4095
// bytes name. The store and the dialog's buffer hold 4095 bytes: a longer pick is refused by the
// dialog, and a longer path is seen only as a slot holding it.
INSTANTIATE_TEST_SUITE_P(SlotPaths, SlotPathLength,
                         ::testing::Values(LengthCase{259, Road::Store, Expect::OwnMask},
                                           LengthCase{260, Road::Store, Expect::OwnMask},
                                           LengthCase{261, Road::Store, Expect::OwnMask},
                                           LengthCase{4095, Road::Store, Expect::OwnMask},
                                           LengthCase{4095, Road::Dialog, Expect::OwnMask},
                                           LengthCase{4096, Road::Pick, Expect::NoMask},
                                           LengthCase{5000, Road::Dialog, Expect::NoMask},
                                           LengthCase{5000, Road::Pick, Expect::NoMask}),
                         [](const ::testing::TestParamInfo<LengthCase>& info) {
                             const Road road = info.param.road;
                             return std::string(road == Road::Store ? "Stored" : road == Road::Dialog ? "Picked" : "Held") +
                                    std::to_string(info.param.length) + "Bytes";
                         });

// Things that are no file on disk, as a slot's file: none is read, so none waits and none
// shows the box, even when what it would deliver is a BMP.
class SpecialSlotFile;
struct SpecialCase {
    const char* name;
    std::function<std::string(SpecialSlotFile&)> make;  // the path; "" when the system has no such thing
    Expect expect;
};
std::ostream& operator<<(std::ostream& out, const SpecialCase& c) { return out << c.name; }

class SpecialSlotFile : public SlotFileTest, public ::testing::WithParamInterface<SpecialCase> {
public:
    std::string Fifo() {
        const std::string path = folder + "/fifo.bmp";
        return mkfifo(path.c_str(), 0600) == 0 ? path : "";
    }
    // A FIFO whose writer has put a whole BMP into it and keeps it open.
    std::string FifoHoldingABitmap() {
        const std::string path = Fifo();
        const int writer = path.empty() ? -1 : open(path.c_str(), O_RDWR | O_NONBLOCK);
        if (writer < 0) return "";
        held.push_back(writer);
        const std::vector<uint8_t> bytes = MakeBmp(Grey(200));
        return write(writer, bytes.data(), bytes.size()) == ssize_t(bytes.size()) ? path : "";
    }
    std::string ListeningSocket() {
        const std::string path = folder + "/socket.bmp";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) return "";
        std::strcpy(address.sun_path, path.c_str());
        const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        if (listener < 0) return "";
        held.push_back(listener);
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0)
            return "";
        return path;
    }
    std::string LinkTo(const std::string& target) {
        const std::string path = folder + "/link.bmp";
        return symlink(target.c_str(), path.c_str()) == 0 ? path : "";
    }
    std::string Folder() const { return folder; }
    std::string Bitmap(const std::string& name, uint32_t level) { return WriteBmp(name, Grey(level)); }
    static std::string Device(const char* path) { return access(path, F_OK) == 0 ? path : ""; }
};

TEST_P(SpecialSlotFile, GivesNoMaskAndNoBox) {
    const SpecialCase& c = GetParam();
    const std::string path = c.make(*this);
    if (path.empty()) GTEST_SKIP() << "this system has no " << c.name;
    const Outcome outcome = TickSlot(path, Road::Pick);
    if (c.expect == Expect::OwnMask) ExpectOwnMask(outcome, 120);
    else ExpectNoMask(outcome);
}

const SpecialCase kSpecialCases[] = {
    {"DevNull", [](SpecialSlotFile&) { return SpecialSlotFile::Device("/dev/null"); }, Expect::NoMask},
    {"DevZero", [](SpecialSlotFile&) { return SpecialSlotFile::Device("/dev/zero"); }, Expect::NoMask},
    {"DevUrandom", [](SpecialSlotFile&) { return SpecialSlotFile::Device("/dev/urandom"); }, Expect::NoMask},
    // Opening it may fail (no terminal) or give one, whose read would wait for a line.
    {"DevTty", [](SpecialSlotFile&) { return SpecialSlotFile::Device("/dev/tty"); }, Expect::NoMask},
    {"FifoWithoutWriter", [](SpecialSlotFile& t) { return t.Fifo(); }, Expect::NoMask},
    {"FifoHoldingABitmap", [](SpecialSlotFile& t) { return t.FifoHoldingABitmap(); }, Expect::NoMask},
    {"ListeningSocket", [](SpecialSlotFile& t) { return t.ListeningSocket(); }, Expect::NoMask},
    {"Folder", [](SpecialSlotFile& t) { return t.Folder(); }, Expect::NoMask},
    {"LinkToDevZero", [](SpecialSlotFile& t) { return t.LinkTo("/dev/zero"); }, Expect::NoMask},
    // A link is followed: what it leads to is judged.
    {"LinkToABitmap", [](SpecialSlotFile& t) { return t.LinkTo(t.Bitmap("target.bmp", 120)); }, Expect::OwnMask},
};

INSTANTIATE_TEST_SUITE_P(SlotFiles, SpecialSlotFile, ::testing::ValuesIn(kSpecialCases),
                         [](const ::testing::TestParamInfo<SpecialCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- Files that may not be read, and files another process holds ----

// Runs body in a child process that lacks the right to read every file: as root, the child
// first becomes the unprivileged user 65534. False, with the reason, when it cannot.
bool RunWithoutReadOverride(const std::function<Outcome()>& body, Outcome* outcome, std::string* why) {
    int channel[2];
    if (pipe(channel) != 0) return *why = "no pipe", false;
    const pid_t child = fork();
    if (child < 0) return *why = "no fork", false;
    if (child == 0) {
        close(channel[0]);
        char dropped = 1;
        if (geteuid() == 0) dropped = setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
        Outcome result;
        if (dropped) result = body();
        const bool sent =
            write(channel[1], &dropped, 1) == 1 && write(channel[1], &result, sizeof result) == ssize_t(sizeof result);
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    char dropped = 0;
    const bool received =
        read(channel[0], &dropped, 1) == 1 && read(channel[0], outcome, sizeof *outcome) == ssize_t(sizeof *outcome);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return *why = "the child process failed", false;
    if (!dropped) return *why = "running as root, and the user 65534 cannot be taken", false;
    return true;
}

class UnreadableSlotFile : public SlotFileTest {};

TEST_F(UnreadableSlotFile, AFileThatMayNotBeReadEndsMaskModeQuietly) {
    const std::string readable = WriteBmp("readable.bmp", Grey(120));
    const std::string denied = WriteBmp("denied.bmp", Grey(200));
    ASSERT_EQ(chmod(denied.c_str(), 0), 0);
    const std::string closed = folder + "/closed";
    ASSERT_EQ(mkdir(closed.c_str(), 0755), 0);
    const std::string inClosed = WriteBmp("closed/inside.bmp", Grey(200));
    ASSERT_EQ(chmod(closed.c_str(), 0), 0);

    struct Row {
        const char* name;
        std::string path;
        bool keptByInitFilter;
        Expect expect;
    };
    const Row rows[] = {
        {"a readable file, read by the same user", readable, true, Expect::OwnMask},
        // The existence test sees it; the read is refused.
        {"a file of mode 000", denied, true, Expect::NoMask},
        // Not even its existence can be seen: InitFilter empties the slot.
        {"a file in a folder of mode 000", inClosed, false, Expect::NoMask},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Outcome outcome;
        std::string why;
        if (!RunWithoutReadOverride([&] { return TickSlot(row.path, Road::Store); }, &outcome, &why))
            GTEST_SKIP() << why;
        EXPECT_EQ(outcome.keptInSlot, row.keptByInitFilter);
        if (row.expect == Expect::OwnMask) ExpectOwnMask(outcome, 120);
        else ExpectNoMask(outcome);
    }
}

// A system file that nobody may read, root included: a write-only switch of the kernel.
TEST_F(UnreadableSlotFile, AFileThatNoUserMayReadEndsMaskModeQuietly) {
    const char* path = "/sys/bus/pci/rescan";
    struct stat info {};
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) GTEST_SKIP() << path << " is not on this system";
    const int probe = open(path, O_RDONLY | O_NONBLOCK);
    if (probe >= 0) {
        close(probe);
        GTEST_SKIP() << path << " can be opened for reading here";
    }
    const Outcome outcome = TickSlot(path, Road::Store);
    EXPECT_TRUE(outcome.keptInSlot);
    ExpectNoMask(outcome);
}

// Natively there are no share modes: a lock another process holds is advisory, and the
// read neither waits for it nor is refused.
TEST_F(UnreadableSlotFile, AFileLockedByAnotherProcessIsReadWithoutWaiting) {
    const std::string path = WriteBmp("locked.bmp", Grey(120));
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        close(ready[0]);
        close(release[1]);  // so that the read below ends when the test's end closes, or the test ends
        const int file = open(path.c_str(), O_RDWR);
        const char locked = file >= 0 && flock(file, LOCK_EX) == 0;
        char ignored;
        const bool told = write(ready[1], &locked, 1) == 1;
        if (told) (void)read(release[0], &ignored, 1);  // until the test closes its end
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char locked = 0;
    ASSERT_EQ(read(ready[0], &locked, 1), 1);
    EXPECT_TRUE(locked);
    const Outcome outcome = TickSlot(path, Road::Store);
    close(release[1]);
    close(ready[0]);
    waitpid(holder, nullptr, 0);
    ExpectOwnMask(outcome, 120);
}
}  // namespace
