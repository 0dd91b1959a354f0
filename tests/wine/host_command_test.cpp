// The host's command under wine with the real DLLs: the pictures it writes must
// be what the pair's model makes of the input.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "start/start_texts.h"
#include "testhost/command/command_line.h"
#include "testhost/command/host_command.h"
#include "testhost/command/terminal_text.h"
#include "testhost/emulator/colour_conversion.h"
#include "testhost/emulator/host.h"
#include "testhost/tools/file_paths.h"
#include "testhost/tools/sample_pictures.h"
#include "testhost/tools/whole_file.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/command_depth_cases.h"
#include "tests/support/command_expectation.h"
#include "tests/support/temporary_folder.h"
#include "tests/wine/wine_test_support.h"

namespace {
// Each run gets a fresh environment whose only plugin folder is ProgramFolder(), and its exit code
// and stderr come back for the tests to check.
CommandOutput RunCommand(const std::vector<std::string>& args) {
    HostCommandEnvironment environment;
    environment.pluginFolders = {ProgramFolder()};
    return RunCommandCapturing(args, environment);
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

// The check is EXPECT because ASSERT cannot be used in a function that returns a value. After a
// failed read the caller still compares whatever the image holds, so look at the read error first.
RgbImage ReadPicture(const std::string& path) {
    RgbImage image;
    std::string error;
    EXPECT_TRUE(ReadBmpFile(path, &image, &error)) << error;
    return image;
}

TEST(HostCommandUnderWine, RectangleChainMatchesTheModel) {
    const std::string folder = MakeTemporaryFolder("command-rectangle");
    const std::string input = folder + "\\in.bmp", output = folder + "\\out.bmp";
    const RgbImage picture = MakeTestPicture(15, 11);  // odd width: padded rows
    std::string error;
    ASSERT_TRUE(WriteBmpFile(input, picture, &error)) << error;
    struct Case {
        std::vector<std::string> options;
        BuiltinKind filter;
        ModelRegion region;
        int32_t strideExtra;
    };
    const Case cases[] = {
        {{"--filter", "invert", "--outside", "--x", "4", "--y", "3", "--width", "7", "--height", "5", "--stride-extra",
          "9"},
         BuiltinKind::Invert, {4, 3, 7, 5, true, nullptr}, 9},
        {{"--filter", "grey", "--inside", "--x", "0", "--y", "6", "--width", "20", "--height", "3"},
         BuiltinKind::Grey, {0, 6, 20, 3, false, nullptr}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[1] + " " + c.options[2]);
        std::vector<std::string> args = {"--input", input, "--output", output};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CommandOutput run = RunCommand(args);
        ASSERT_EQ(run.exit, kCommandSucceeded) << run.err;
        std::string first;
        EXPECT_EQ(CountDifferences(ExpectedCommandOutput(picture, c.filter, c.region, c.strideExtra),
                                   ReadPicture(output), &first),
                  0)
            << first;
    }
    // The second run replaced the first one's picture: nothing of its own write is left beside it.
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"in.bmp", "out.bmp"}));
}

TEST(HostCommandUnderWine, SlotNamesKeepDoubleByteCharacters) {
    // The second byte of \x95\x5C is a backslash that separates nothing.
    EXPECT_EQ(FileNameOf("C:\\\x95\x5C\\\x95\x5C.bmp"), "\x95\x5C.bmp");  // C:\表\表.bmp
    // No separator at all: the entire name must come back. A search for the last 0x5C byte would
    // cut inside the character and return ".bmp".
    EXPECT_EQ(FileNameOf("\x95\x5C.bmp"), "\x95\x5C.bmp");

    // A current folder whose name ends in such a byte still gets its separator.
    const std::string folder = MakeTemporaryFolder("command-names") + "\\\x95\x5C";
    // The result is not looked at here; if the folder is missing, the change into it below fails
    // and stops the test.
    CreateDirectoryA(folder.c_str(), nullptr);
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    const std::string made = AbsolutePath("m.bmp");
    // Go back before checking anything: a failed check must not leave later tests in this folder,
    // and Windows does not remove a folder that is a process's current one.
    SetCurrentDirectoryA(previous);
    RemoveDirectoryA(folder.c_str());
    // A test of the last byte alone would take the trail byte 0x5C for a separator, add none, and
    // join "m.bmp" straight onto the folder's name.
    EXPECT_EQ(made, folder + "\\m.bmp");
}

TEST(HostCommandUnderWine, MaskChainMatchesTheModel) {
    const std::string folder = MakeTemporaryFolder("command-mask");
    const std::string input = folder + "\\in.bmp", output = folder + "\\out.bmp", maskFile = folder + "\\star.bmp";
    const RgbImage picture = MakeTestPicture(14, 12);
    // The region's own size, so that the start filter's scaling takes every pixel as it is.
    const RgbImage mask = MakeStarMask(9, 7);
    std::string error;
    ASSERT_TRUE(WriteBmpFile(input, picture, &error)) << error;
    ASSERT_TRUE(WriteBmpFile(maskFile, mask, &error)) << error;
    std::vector<PixelYc> weights;
    // The model blends with weights in the frame's own colour form, so the mask goes through
    // RgbToYc. Using its pixels one for one is right only while MakeStarMask's 9 x 7 equals
    // --width and --height below; change one and the other must follow, or the weights need
    // scaling too.
    for (const PixelRgb& p : mask.pixels) weights.push_back(RgbToYc(p));

    // Slot 100 is the last one, as the slots run from 0 to 100, so this also covers the upper end
    // of the range. The region takes columns 2 to 10 and rows 3 to 9 and so fits in the 14 x 12
    // picture.
    const CommandOutput run = RunCommand({"--input", input, "--output", output, "--filter", "invert", "--mask",
                                          maskFile, "--slot", "100", "--x", "2", "--y", "3", "--width", "9",
                                          "--height", "7", "--stride-extra", "2"});
    ASSERT_EQ(run.exit, kCommandSucceeded) << run.err;
    // A successful exit is not enough: stderr must also be free of the notice that mask mode was
    // not taken up.
    EXPECT_EQ(run.err.find("did not take up mask mode"), std::string::npos) << run.err;
    // Neither --outside nor --inside was given, so keeping the inside is the expected default.
    const ModelRegion region{2, 3, 9, 7, true, &weights};
    std::string first;
    EXPECT_EQ(CountDifferences(ExpectedCommandOutput(picture, BuiltinKind::Invert, region, 2), ReadPicture(output),
                               &first),
              0)
        << first;
}
TEST(HostCommandUnderWine, ANonBitmapMaskIsAnsweredAndRefused) {
    // The box would wait for a click under wine; the command answers it and stops.
    const std::string folder = MakeTemporaryFolder("command-refused");
    const std::string input = folder + "\\in.bmp", output = folder + "\\out.bmp", maskFile = folder + "\\text.bmp";
    std::string error;
    ASSERT_TRUE(WriteBmpFile(input, MakeTestPicture(8, 6), &error)) << error;
    // The share mode is 0, so nobody else can open the file while this handle is open. It has to
    // be closed before the command runs, or the mask would fail for being locked and not for its
    // contents.
    HANDLE text = CreateFileA(maskFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(text, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(text, "PNG?", 4, &written, nullptr);
    CloseHandle(text);

    const CommandOutput run = RunCommand({"--input", input, "--output", output, "--mask", maskFile});
    EXPECT_EQ(run.exit, kCommandFailed);
    // The message is echoed with its caption and the answer given, so a user at the terminal sees
    // what the filter said.
    EXPECT_NE(run.err.find(std::string("message box \"") + start_texts::kMessageCaption +
                           "\": " + start_texts::kBadFormatMessage + " (answered OK)"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("error: the start filter refused the mask " + maskFile), std::string::npos) << run.err;
    // The input itself was good, so an output file here would mean the command had gone on without
    // the mask.
    EXPECT_EQ(GetFileAttributesA(output.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing written";
}

TEST(HostCommandUnderWine, TextReachesTheTerminalAsUtf8) {
    // Two 0x5C bytes play different parts here: the one after "C:" is a real backslash and stays
    // one byte, while the one after 0x95 is a trail byte and vanishes into a three-byte UTF-8
    // character.
    EXPECT_EQ(AnsiToUtf8("C:\\\x95\x5C \x89\xe6\x91\x9c.bmp"),
              "C:\\\xe8\xa1\xa8 \xe7\x94\xbb\xe5\x83\x8f.bmp");  // 表 画像
    EXPECT_EQ(AnsiToUtf8("plain"), "plain");
    EXPECT_EQ(AnsiToUtf8(""), "");
    // With its second byte cut off, 0x95 stands for no character, and the text before it must
    // survive.
    EXPECT_EQ(AnsiToUtf8("cut \x95"), "cut \x95") << "a lone lead byte is left as it is";
}

TEST(HostCommandUnderWine, FilesThatCannotBeReadOrWrittenSayWhy) {
    const std::string folder = MakeTemporaryFolder("command-files");
    const std::string in = folder + "\\in.bmp", out = folder + "\\out.bmp", empty = folder + "\\empty.bmp";
    const std::string locked = folder + "\\locked.bmp", subfolder = folder + "\\folder.bmp";
    std::string error;
    ASSERT_TRUE(WriteBmpFile(in, MakeTestPicture(4, 4), &error)) << error;
    ASSERT_TRUE(WriteBytes(empty, {}));
    ASSERT_TRUE(WriteBytes(locked, {'B', 'M'}));
    ASSERT_TRUE(SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CreateDirectoryA(subfolder.c_str(), nullptr));
    struct Case {
        std::vector<std::string> args;
        std::string said;  // the whole of stderr: one line
    };
    const Case cases[] = {
        {{"--input", folder, "--output", out}, "error: " + folder + " is a folder, not a BMP file"},
        {{"--input", empty, "--output", out}, "error: " + empty + ": the file is empty, not a BMP file"},
        {{"--input", folder + "\\missing.bmp", "--output", out},
         "error: cannot open " + folder + "\\missing.bmp: " + std::strerror(ENOENT)},
        {{"--input", in, "--output", out, "--mask", folder + "\\gone.bmp"},
         "error: cannot open the mask " + folder + "\\gone.bmp: " + std::strerror(ENOENT)},
        {{"--input", in, "--output", folder + "\\no\\such\\out.bmp"},
         "error: cannot create " + folder + "\\no\\such\\out.bmp: " + std::strerror(ENOENT)},
        // The same words as natively, where the system's own would differ.
        {{"--input", in, "--output", subfolder},
         "error: cannot write " + subfolder + ": it is a folder; give the name of a file to write in it"},
        {{"--input", in, "--output", locked}, "error: cannot write " + locked + ": " + std::strerror(EACCES)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        const CommandOutput run = RunCommand(c.args);
        EXPECT_EQ(run.exit, kCommandFailed);
        EXPECT_EQ(run.err, c.said + "\n");
        EXPECT_EQ(GetFileAttributesA(out.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing written";
    }
    // The read-only file is as it was, and no write of the command is left beside it.
    std::ifstream lockedFile(locked, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(lockedFile), {}), "BM");
    lockedFile.close();
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"empty.bmp", "folder.bmp", "in.bmp", "locked.bmp"}));
    SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Under Windows the arguments arrive in the ANSI code page (932 here); what it cannot hold is lost.
TEST(HostCommandUnderWine, TheCodePageTellsWhichNamesArriveWhole) {
    struct Case {
        const wchar_t* name;
        bool fits;
    };
    const Case cases[] = {
        {L"mask.bmp", true},
        {L"C:\\\u8868\\\u661f.bmp", true},  // C:\表\星.bmp
        {L"\uD55C\uAE00.bmp", false},           // Hangul
        {L"caf\u00E9.bmp", false},               // Shift-JIS has no é; a best fit would make it e
        {L"\U0001F600.bmp", false},              // an emoji
        {L"", true},
    };
    ASSERT_EQ(GetACP(), 932u);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        EXPECT_EQ(FitsCodePage(c.name), c.fits);
    }
}

TEST(HostCommandUnderWine, InputsOfEveryDepthRunLikeTheirColours) {
    const std::string folder = MakeTemporaryFolder("command-depths");
    ExpectEveryDepthRunsLikeItsColours(RunCommand, folder + "\\in.bmp", folder + "\\out.bmp");
}

// A store edited with Windows line ends: the real start filter keeps the slot.
TEST(HostCommandUnderWine, ASettingsStoreInCrLfKeepsItsSlots) {
    const std::string folder = MakeTemporaryFolder("store-crlf");
    const std::string mask = folder + "\\mask.bmp";
    ASSERT_TRUE(WriteBytes(mask, MakeBmp(Picture(8, 1, {{0}}, {0xFFFFFF}))));
    // If only the line feed were taken as the line's end, a carriage return would stay at the end
    // of both values, and the path would no longer name the file.
    const std::string lines = "BmpFileName4=mask.bmp\r\nBmpFilePath4=" + mask + "\r\n";
    ASSERT_TRUE(WriteBytes(folder + "\\Velmora.auf.ini", std::vector<uint8_t>(lines.begin(), lines.end())));
    Host host(folder);
    HostedFilter* start = host.LoadPlugin(StartLibraryPath());
    ASSERT_NE(start, nullptr);
    // The slots are read at InitFilter and written back at ExitFilter, so the pair of calls sends
    // them through the real DLL once.
    host.InitFilter(start);
    host.ExitAll();
    std::string name, path;
    // Looks at what the filter saved, not at what the store loaded from the file. A later save of
    // the same key replaces an earlier one, and a key not saved at all leaves its string empty,
    // which fails below.
    for (const auto& entry : start->store->SaveLog()) {
        if (entry.first == "BmpFileName4") name = entry.second;
        if (entry.first == "BmpFilePath4") path = entry.second;
    }
    EXPECT_EQ(name, "mask.bmp");
    EXPECT_EQ(path, mask);
}
}  // namespace

namespace {
std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Windows names one file in many spellings: the output is never the input in any of them.
TEST(HostCommandUnderWine, TheOutputIsNeverTheInputInAnySpelling) {
    const std::string folder = MakeTemporaryFolder("command-self");
    const std::string input = folder + "\\in.bmp";
    std::string error;
    ASSERT_TRUE(WriteBmpFile(input, MakeTestPicture(5, 4), &error)) << error;
    ASSERT_TRUE(CreateDirectoryA((folder + "\\sub").c_str(), nullptr));
    std::string slashed = input;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    const std::vector<uint8_t> before = FileBytes(input);
    const std::string self = " is the input's own file: give another name, so that the picture is not written over";
    for (const std::string& output : {input, folder + "\\IN.BMP", folder + "\\sub\\..\\in.bmp", slashed}) {
        SCOPED_TRACE(output);
        const CommandOutput run = RunCommand({"--input", input, "--output", output});
        EXPECT_EQ(run.exit, kCommandMisused);
        EXPECT_EQ(run.err, "error: --output " + output + self + "\nsee velmora-host --help\n");
    }
    const CommandOutput png = RunCommand({"--input", input, "--output", folder + "\\out.png"});
    EXPECT_EQ(png.exit, kCommandMisused);
    EXPECT_NE(png.err.find("the command writes BMP files only"), std::string::npos) << png.err;
    EXPECT_EQ(FileBytes(input), before) << "the input is as it was";
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"in.bmp", "sub"}));
}

InterruptedWrite gFound;
void Record(InterruptedWrite found) { gFound = found; }
DWORD WINAPI InterruptNow(void*) {
    EndWritesOnInterrupt(Record);
    return 0;
}

// Ctrl-C's handler runs on a thread of its own under Windows: the new file, still open for writing,
// goes at once, and the answer says whether the output is whole in its place.
TEST(HostCommandUnderWine, AnInterruptRemovesTheNewFileAndTellsWhetherTheOutputIsThere) {
    const std::string folder = MakeTemporaryFolder("command-interrupt");
    const std::string output = folder + "\\out.bmp";
    const std::vector<uint8_t> before = {'o', 'l', 'd'}, picture(100000, 7);
    ASSERT_TRUE(WriteBytes(output, before));
    std::string error;
    EXPECT_FALSE(WriteWholeFile(output, picture, &error, [] {
        // As the console's handler does it: from another thread, while the file is open.
        HANDLE thread = CreateThread(nullptr, 0, InterruptNow, nullptr, 0, nullptr);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }));
    EXPECT_EQ(gFound, InterruptedWrite::kRemoved);
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"out.bmp"})) << "no new file left";
    EXPECT_EQ(FileBytes(output), before) << "the output is as it was";

    ASSERT_TRUE(WriteWholeFile(output, picture, &error)) << error;
    EndWritesOnInterrupt(Record);
    EXPECT_EQ(gFound, InterruptedWrite::kWritten);
    EXPECT_EQ(FileBytes(output), picture);
}

// The real start filter refuses these masks with its one box; the command says why besides.
TEST(HostCommandUnderWine, RefusedMasksSayWhatTheyAreBesidesThePluginsMessage) {
    const std::string folder = MakeTemporaryFolder("command-masks");
    const std::string input = folder + "\\in.bmp", output = folder + "\\out.bmp";
    std::string error;
    ASSERT_TRUE(WriteBmpFile(input, MakeTestPicture(8, 6), &error)) << error;
    ASSERT_TRUE(WriteBytes(folder + "\\photo.bmp", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13}));
    ASSERT_TRUE(WriteBytes(folder + "\\empty.bmp", {}));
    struct Case {
        const char* mask;
        std::string reason;
    };
    const Case cases[] = {
        {"photo.bmp", ": not a BMP file: it holds a PNG picture under a BMP name; open it in a picture editor and "
                      "save it as BMP (24 bits) to use it here"},
        {"empty.bmp", ": the file is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        const std::string mask = folder + "\\" + c.mask;
        const CommandOutput run = RunCommand({"--input", input, "--output", output, "--mask", mask});
        EXPECT_EQ(run.exit, kCommandFailed);
        EXPECT_NE(run.err.find("error: the start filter refused the mask " + mask + c.reason + " (its message: " +
                               start_texts::kBadFormatMessage + "); nothing written"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(GetFileAttributesA(output.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing written";
    }
}

// Through the DLLs: a region that leaves the filter nowhere says so, and the picture is the model's.
TEST(HostCommandUnderWine, ARegionThatLeavesNothingSaysWhereTheFilterActs) {
    const std::string folder = MakeTemporaryFolder("command-nowhere");
    const std::string input = folder + "\\in.bmp", output = folder + "\\out.bmp";
    const RgbImage picture = MakeTestPicture(9, 7);
    std::string error;
    ASSERT_TRUE(WriteBmpFile(input, picture, &error)) << error;
    struct Case {
        std::vector<std::string> region;
        std::string note;
        ModelRegion model;
    };
    const Case cases[] = {
        {{"--x", "9", "--y", "1", "--width", "3", "--height", "3"},
         "note: the region 9,1 3 x 3 lies wholly outside the picture (9 x 7): the filter acts nowhere, the picture "
         "comes out as it went in\n",
         {9, 1, 3, 3, true, nullptr}},
        {{"--filter-outside", "--x", "2", "--y", "2", "--width", "3", "--height", "0"},
         "note: the region 2,2 3 x 0 is empty: the filter acts on the whole picture\n", {2, 2, 3, 0, false, nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        std::vector<std::string> args = {"--input", input, "--output", output};
        args.insert(args.end(), c.region.begin(), c.region.end());
        const CommandOutput run = RunCommand(args);
        ASSERT_EQ(run.exit, kCommandSucceeded) << run.err;
        EXPECT_EQ(run.err, c.note);
        std::string first;
        EXPECT_EQ(CountDifferences(ExpectedCommandOutput(picture, BuiltinKind::Invert, c.model, 0), ReadPicture(output),
                                   &first),
                  0)
            << first;
    }
}
}  // namespace

namespace {
// The address space held but for one hole, while the test runs: every free block of 1 MiB or more
// reserved, the largest given back but for its first bytes.
class AddressSpaceHole {
public:
    explicit AddressSpaceHole(SIZE_T hole) {
        constexpr SIZE_T kStep = 1 << 20;
        for (;;) {
            SIZE_T low = 0, high = SIZE_T(0x7FFF0000) / kStep;
            while (low < high) {
                const SIZE_T middle = low + (high - low + 1) / 2;
                void* block = VirtualAlloc(nullptr, middle * kStep, MEM_RESERVE, PAGE_NOACCESS);
                if (block) VirtualFree(block, 0, MEM_RELEASE), low = middle;
                else high = middle - 1;
            }
            void* block = low ? VirtualAlloc(nullptr, low * kStep, MEM_RESERVE, PAGE_NOACCESS) : nullptr;
            if (!block) break;
            held_.push_back({block, low * kStep});
        }
        // The first block is the largest: its start becomes the hole, the rest stays held.
        if (held_.empty() || held_.front().size <= hole) return;
        char* start = static_cast<char*>(held_.front().base);
        const SIZE_T size = held_.front().size;
        VirtualFree(start, 0, MEM_RELEASE);
        held_.front() = {VirtualAlloc(start + hole, size - hole, MEM_RESERVE, PAGE_NOACCESS), size - hole};
        made_ = held_.front().base != nullptr;
    }
    ~AddressSpaceHole() {
        for (const Block& block : held_)
            if (block.base) VirtualFree(block.base, 0, MEM_RELEASE);
    }
    bool Made() const { return made_; }

private:
    struct Block {
        void* base;
        SIZE_T size;
    };
    std::vector<Block> held_;
    bool made_ = false;
};

// Memory runs out at each step of a run in turn, as the one hole left in the address space grows:
// reading the picture (12 MiB), making its frame (24 MiB), and the real start filter's snapshot
// (24 MiB more), which the command must not take for a frame the apply filter put back. Each
// says so in the one wording and writes nothing, until everything fits. What the run takes
// besides is the heap's and wine's, so the holes step through, each with one of the outcomes in
// their order, and the snapshot's refusal must come between.
TEST(HostCommandUnderWine, MemoryRunningOutAtEachStepSaysSoAndWritesNothing) {
    const std::string folder = MakeTemporaryFolder("command-unsaved");
    const std::string input = folder + "\\in.bmp", output = folder + "\\out.bmp";
    ASSERT_TRUE(WriteBytes(input, MakeBmp(PlainPictureInRunLengths(2000, 2000, 0x606060))));
    const std::string tooLarge = "error: " + input + " (2000 x 2000) is too large for this 32-bit program's memory (";
    const std::string limit = "): the limit is its address space of 2 GiB, not the machine's memory; here ";
    const char* steps[] = {"not enough for reading it", "not enough for its frames",
                           "the start filter could not reserve the memory to save the frame"};
    bool seen[3] = {};
    size_t last = 0;
    bool ran = false;
    for (SIZE_T megabytes = 8; megabytes <= 128 && !ran; megabytes += 8) {
        SCOPED_TRACE(std::to_string(megabytes) + " MiB free");
        CommandOutput run;
        {
            AddressSpaceHole hole(megabytes << 20);
            ASSERT_TRUE(hole.Made());
            run = RunCommand({"--input", input, "--output", output});
        }
        const bool written = GetFileAttributesA(output.c_str()) != INVALID_FILE_ATTRIBUTES;
        DeleteFileA(output.c_str());
        ran = run.exit == kCommandSucceeded;
        if (ran) {
            EXPECT_TRUE(written);
            continue;
        }
        EXPECT_EQ(run.exit, kCommandFailed) << run.err;
        EXPECT_FALSE(written) << "nothing written";
        EXPECT_TRUE(run.out.empty()) << run.out;
        size_t step = 0;
        while (step < 3 && run.err.find(tooLarge + steps[step] + limit) == std::string::npos) ++step;
        ASSERT_LT(step, 3u) << run.err;
        EXPECT_GE(step, last) << "a larger hole ran out at an earlier step";
        last = step;
        seen[step] = true;
    }
    EXPECT_TRUE(ran) << "the picture never ran";
    EXPECT_TRUE(seen[0]) << "no hole too small for reading the picture";
    EXPECT_TRUE(seen[2]) << "no hole left the frame room but not the snapshot";
}
}  // namespace
