// The host command's arguments: what they set, what they refuse, and the exits
// that need no plug-ins.
#include <gtest/gtest.h>

#include <sstream>

#include "start/start_callbacks.h"
#include "testhost/command/command_options.h"
#include "testhost/command/host_command.h"
#include "testhost/command/memory_limit.h"
#include "testhost/command/pair_run.h"
#include "testhost/tools/file_paths.h"

namespace {
using Args = std::vector<std::string>;

// An empty argument list is a valid command, not a misuse: it selects the demonstration with its
// default folder and filter. Giving only --demo-folder and --filter stays a demonstration too,
// since neither names a picture to read.
TEST(HostCommandOptions, NoArgumentsAskForTheDemonstration) {
    HostCommandOptions options;
    std::string error;
    ASSERT_TRUE(ParseHostCommand({}, &options, &error)) << error;
    EXPECT_TRUE(options.demo);
    EXPECT_EQ(options.demoFolder, "demo");
    EXPECT_EQ(options.filter, BuiltinKind::Invert);

    // The options object of the first parse is used again, so the folder and filter given here
    // both differ from the defaults; a value left over from the first parse would fail the
    // expectations below.
    ASSERT_TRUE(ParseHostCommand({"--demo-folder", "out/pics", "--filter", "grey"}, &options, &error)) << error;
    EXPECT_TRUE(options.demo);
    EXPECT_EQ(options.demoFolder, "out/pics");
    EXPECT_EQ(options.filter, BuiltinKind::Grey);
}

// Both spellings go through one set of expectations, so they cannot drift apart. The values sit at
// edges on purpose: 720, 1024 and 100 are the upper ends of their tracks, and a height of 0 has to
// arrive as a given value.
TEST(HostCommandOptions, APictureRunTakesEverySettingInEitherSpelling) {
    // Each value as the next argument, and the same after "=" (a value may hold "=" itself).
    const Args apart = {"--input", "in.bmp", "--output", "out.bmp", "--filter", "blur", "--x", "3", "--y", "720",
                        "--width", "1024", "--height", "0", "--inside", "--preview", "--mask", "m=1.bmp", "--slot",
                        "100", "--plugins", "dir", "--stride-extra", "5"};
    // Only the first "=" separates name from value: "--mask=m=1.bmp" is split into --mask and
    // "m=1.bmp". Splitting at the last one would give an option named "--mask=m".
    const Args joined = {"--input=in.bmp", "--output=out.bmp", "--filter=blur", "--x=3", "--y=720", "--width=1024",
                         "--height=0", "--inside", "--preview", "--mask=m=1.bmp", "--slot=100", "--plugins=dir",
                         "--stride-extra=5"};
    // The trace shows the first argument, "--input" or "--input=in.bmp", which is enough to tell
    // which spelling failed. Options are made anew for each pass, so the second cannot succeed on
    // values the first one set.
    for (const Args& args : {apart, joined}) {
        SCOPED_TRACE(args.front());
        HostCommandOptions options;
        std::string error;
        ASSERT_TRUE(ParseHostCommand(args, &options, &error)) << error;
        EXPECT_FALSE(options.demo);
        EXPECT_EQ(options.input, "in.bmp");
        EXPECT_EQ(options.output, "out.bmp");
        EXPECT_EQ(options.filter, BuiltinKind::BoxBlur);
        EXPECT_EQ(options.x, 3);
        EXPECT_EQ(options.y, 720);
        EXPECT_EQ(options.width, 1024);
        EXPECT_EQ(options.height, 0);
        // --inside names the side where pixels are put back, so the filter acts outside and the
        // flag is false.
        EXPECT_FALSE(options.keepInside);
        EXPECT_TRUE(options.preview);
        EXPECT_EQ(options.maskFile, "m=1.bmp");
        EXPECT_EQ(options.slot, 100);
        EXPECT_EQ(options.pluginFolder, "dir");
        EXPECT_EQ(options.strideExtra, 5);
    }
}

// Only the two file names and a side are given; everything else has to keep the value the options
// start with. The side is given explicitly, so the keepInside expectation below is about --outside
// and says nothing of the default.
TEST(HostCommandOptions, DefaultsLeaveTheRegionToThePicture) {
    HostCommandOptions options;
    std::string error;
    ASSERT_TRUE(ParseHostCommand({"--input", "a.bmp", "--output", "b.bmp", "--outside"}, &options, &error)) << error;
    // One condition covers the four: it fails as soon as one of them converts to true without its
    // option having been given.
    EXPECT_FALSE(options.x || options.y || options.width || options.height);
    EXPECT_TRUE(options.keepInside);
    EXPECT_FALSE(options.preview);
    EXPECT_TRUE(options.maskFile.empty());
    EXPECT_EQ(options.slot, 0);
    EXPECT_EQ(options.strideExtra, 0);
}

// Two vocabularies set one flag, and they are opposites: the older names say where pixels are put
// back, the --filter- names where the filter acts. Two options that mean the same side, such as
// --filter-inside with --outside, may stand together; pairs that contradict each other are among
// the refusals of the next test.
TEST(HostCommandOptions, SidesAreNamedByWhereTheFilterActsWithTheOlderNamesKept) {
    struct Case {
        Args sides;
        bool keepInside;  // check box 0
    };
    const Case cases[] = {
        {{"--filter-inside"}, true},
        {{"--filter-outside"}, false},
        {{"--outside"}, true},  // where the pixels are put back: the filter acts inside
        {{"--inside"}, false},
        {{"--filter-inside", "--outside"}, true},
        {{"--inside", "--filter-outside"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sides.front());
        Args args = {"--input", "a.bmp", "--output", "b.bmp"};
        args.insert(args.end(), c.sides.begin(), c.sides.end());
        HostCommandOptions options;
        std::string error;
        ASSERT_TRUE(ParseHostCommand(args, &options, &error)) << error;
        EXPECT_EQ(options.keepInside, c.keepInside);
    }
}

// Each case is refused for one reason, and the message has to name the option at fault. Some cases
// have a near twin: "--x=" counts as no value at all, while "--x" followed by an empty argument
// has a value that is not a number.
TEST(HostCommandOptions, RefusalsNameTheProblem) {
    const Args io = {"--input", "a.bmp", "--output", "b.bmp"};
    // Adds arguments to a copy of a command that is complete by itself, so that the refusal can
    // only come from what was added. Cases about --input or --output themselves are mostly written
    // out in full instead.
    auto with = [&](Args more) {
        Args args = io;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    struct Case {
        Args args;
        const char* message;
    };
    // An argument after an option that takes a value is that value even if it begins with a dash:
    // "-2" after --stride-extra reaches the range check and is not read as an option. The height
    // 99999999999 is all digits but exceeds the 32-bit maximum of 2147483647, so it is refused as
    // a number.
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option \"--frobnicate\""},
        {{"--input", "a.bmp"}, "--input needs --output"},
        {{"--output", "b.bmp"}, "--output needs --input"},
        {with({"--x"}), "--x needs a value"},
        {with({"--x", "4.5"}), "--x takes a whole number, not \"4.5\""},
        {with({"--width", "12px"}), "--width takes a whole number"},
        {with({"--height", ""}), "--height takes a whole number"},
        {with({"--height", "99999999999"}), "--height takes a whole number"},
        {with({"--slot", "3"}), "--slot needs --mask"},
        {with({"--mask", ""}), "--mask needs a file name"},
        {with({"--stride-extra", "-2"}), "--stride-extra takes a whole number from 0 to 4096"},
        {with({"--filter", "sepia"}), "unknown filter \"sepia\""},
        {with({"--inside", "--outside"}), "--inside and --outside exclude each other"},
        {with({"--filter-outside", "--filter-inside"}), "--filter-outside and --filter-inside exclude each other"},
        {with({"--outside", "--filter-outside"}), "--outside and --filter-outside exclude each other"},
        {{"--filter-inside"}, "the region options need --input"},
        {with({"--demo-folder", "d"}), "--demo-folder is for the demo"},
        {{"--x", "4"}, "the region options need --input"},
        {{"--preview"}, "the region options need --input"},
        {{"--mask", "m.bmp"}, "--mask needs --input"},
        // Each option once, in either spelling: a second value would silently win.
        {with({"--x", "10", "--x", "20"}), "--x is given twice"},
        {with({"--x=10", "--x", "10"}), "--x is given twice"},
        {with({"--mask", "m.bmp", "--mask=n.bmp"}), "--mask is given twice"},
        {with({"--input=c.bmp"}), "--input is given twice"},
        {with({"--preview", "--preview"}), "--preview is given twice"},
        {with({"--inside", "--inside"}), "--inside is given twice"},
        {with({"--preview=yes"}), "--preview takes no value"},
        {with({"--frobnicate=1"}), "unknown option \"--frobnicate\""},
        {with({"--x="}), "--x needs a value"},
        {with({"--x", ""}), "--x takes a whole number, not \"\""},
        {{"--input=", "--output", "b.bmp"}, "--input needs a value"},
        {{"--input", "", "--output", "b.bmp"}, "--input needs a file name"},
        {with({"--preview="}), "--preview takes no value"},
        {with({"-x", "3"}), "unknown option \"-x\""},
        // A positional argument is no option at all.
        {{"in.bmp", "--output", "b.bmp"}, "\"in.bmp\" is not an option: the command takes no argument without an "
                                          "option before it"},
        {with({"--", "c.bmp"}), "\"c.bmp\" is not an option"},
        {{"--input", "a.bmp", "--output", ""}, "--output needs a file name"},
        {with({"--plugins="}), "--plugins needs a value"},
        {with({"--plugins", ""}), "--plugins needs a folder name"},
        {{"--demo-folder", ""}, "--demo-folder needs a folder name"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        HostCommandOptions options;
        // A marker to show that a refused command leaves the caller's options alone. The case with
        // "--demo-folder d" is the telling one: its value is valid and the refusal comes from
        // combining it with --input, so a parser that wrote straight into the options would leave
        // "d" here.
        options.demoFolder = "untouched";
        std::string error;
        EXPECT_FALSE(ParseHostCommand(c.args, &options, &error));
        // The expected text may be just a part of the message, so a case can stop before the
        // wording it does not care about; the streamed error shows the whole message on failure.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(options.demoFolder, "untouched");
    }
}

// The ranges are the start filter's own, from its table, as the command reads them.
StartTrackRanges StartRanges() {
    const FilterTable& table = *StartFilterTable();
    StartTrackRanges ranges;
    // The index is the track number, the same one the kTrack constants use, so ranges[kTrackWidth]
    // is the width's range. The table's two bound arrays must have at least as many entries as
    // StartTrackRanges.
    for (size_t i = 0; i < ranges.size(); ++i) ranges[i] = {table.trackLowerBounds[i], table.trackUpperBounds[i]};
    return ranges;
}

// Range checking is a second step after parsing. The parser accepts any whole number for a track,
// so "-1" and "1025" get through it, and CheckTrackOptions then refuses them against ranges the
// caller supplies. Both ends of a range are accepted: 1024 passes for --x and 1025 does not.
TEST(HostCommandOptions, TrackValuesStayWithinTheStartFiltersTracks) {
    struct Case {
        Args more;
        const char* message;  // "" when accepted
    };
    const Case cases[] = {
        {{"--x", "1024", "--y", "720", "--width", "1024", "--height", "720"}, ""},
        {{"--x", "0", "--y", "0", "--width", "0", "--height", "0"}, ""},
        {{"--mask", "m.bmp", "--slot", "100"}, ""},
        {{"--x", "-1"}, "--x takes a whole number from 0 to 1024, not -1"},
        {{"--x", "1025"}, "--x takes a whole number from 0 to 1024, not 1025"},
        {{"--y", "721"}, "--y takes a whole number from 0 to 720, not 721"},
        {{"--width", "1025"}, "--width takes a whole number from 0 to 1024, not 1025"},
        {{"--height", "-5"}, "--height takes a whole number from 0 to 720, not -5"},
        {{"--mask", "m.bmp", "--slot", "101"}, "--slot takes a whole number from 0 to 100, not 101"},
    };
    const StartTrackRanges ranges = StartRanges();
    for (const Case& c : cases) {
        // Reads the second argument as well, so each case has to begin with an option and its
        // separate value.
        SCOPED_TRACE(c.more.front() + " " + c.more[1]);
        Args args = {"--input", "a.bmp", "--output", "b.bmp"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        HostCommandOptions options;
        std::string error;
        ASSERT_TRUE(ParseHostCommand(args, &options, &error)) << error;
        // The check has to succeed exactly when the case has an empty message. A refused value is
        // then compared with the entire message, since the range and the value in it are the point
        // of the test.
        EXPECT_EQ(CheckTrackOptions(options, ranges, &error), *c.message == '\0') << error;
        if (*c.message) {
            EXPECT_EQ(error, c.message);
        }
    }
}

// The usage text takes its figures from the ranges passed in, and has a wording without figures
// for when there is no table to read.
TEST(HostCommandOptions, TheUsageShowsTheRangesOfTheTable) {
    const StartTrackRanges ranges = StartRanges();
    const std::string known = HostCommandUsage("velmora-host", &ranges);
    EXPECT_NE(known.find("left column of the region (0-1024)"), std::string::npos) << known;
    EXPECT_NE(known.find("top row of the region (0-720)"), std::string::npos) << known;
    EXPECT_NE(known.find("(track 4, 0-100, default 0)"), std::string::npos) << known;
    StartTrackRanges other = ranges;
    // A width range that the real table does not have: if the usage held fixed numbers, it would
    // still print 0-1024 and the search for 0-1920 would fail.
    other[start_controls::kTrackWidth] = {0, 1920};
    EXPECT_NE(HostCommandUsage("velmora-host", &other).find("width of the region (0-1920)"), std::string::npos);
    const std::string unknown = HostCommandUsage("velmora-host", nullptr);
    EXPECT_NE(unknown.find("width of the region (within the start filter's track)"), std::string::npos) << unknown;
}

// What one run of the command leaves behind: its exit code and everything written to each of the
// two streams, kept apart so that a test can require one of them to be empty.
struct CommandOutput {
    int exit;
    std::string out, err;
};

// Runs the command in-process with string streams in place of the console. The default plug-in
// folder does not exist, so a run that gets past its arguments ends at the plug-in search, and no
// test here depends on built plug-ins.
CommandOutput RunCommand(const Args& args, std::vector<std::string> pluginFolders = {"/nonexistent-velmora"}) {
    std::ostringstream out, err;
    HostCommandEnvironment environment;
    environment.programName = "velmora-host";
    environment.pluginFolders = std::move(pluginFolders);
    environment.out = &out;
    environment.err = &err;
    const int exit = RunHostCommand(args, environment);
    return {exit, out.str(), err.str()};
}

// Help is a success and goes to standard output alone. Misuse has its own exit code and writes
// only to standard error: the reason, then a pointer to --help instead of the full usage.
TEST(HostCommand, OnlyHelpShowsTheUsageAndMisuseSaysWhyInOneLine) {
    const CommandOutput help = RunCommand({"--help"});
    EXPECT_EQ(help.exit, kCommandSucceeded);
    EXPECT_NE(help.out.find("Usage:"), std::string::npos);
    EXPECT_NE(help.out.find("--mask FILE.bmp"), std::string::npos);
    EXPECT_TRUE(help.err.empty());

    struct Case {
        Args args;
        const char* reason;
    };
    const Case cases[] = {
        {{"--width", "nine", "--input", "a.bmp", "--output", "b.bmp"}, "--width takes a whole number, not \"nine\""},
        {{"--frobnicate"}, "unknown option \"--frobnicate\""},
        {{"--input", "a.bmp"}, "--input needs --output"},
        {{"--x"}, "--x needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const CommandOutput misuse = RunCommand(c.args);
        EXPECT_EQ(misuse.exit, kCommandMisused);
        // The whole stream is compared, so the reasons in this test must be complete messages,
        // unlike the partial ones in RefusalsNameTheProblem.
        EXPECT_EQ(misuse.err, std::string("error: ") + c.reason + "\nsee velmora-host --help\n");
        EXPECT_TRUE(misuse.out.empty());
    }
}

// Under Windows a name that the system's code page cannot write arrives changed; the command says so,
// before it looks for anything by that name (here no plug-ins are needed).
TEST(HostCommand, NamesTheCodePageCouldNotHoldAreNamedAsSuch) {
    struct Case {
        Args args;
        // Counted from 0 over the arguments as given, option names included: in {"--input",
        // "a.bmp", "--output", "?.bmp"} the name is number 3. A joined "--mask=..." is a single
        // argument, so its own index is marked.
        size_t lost;      // the argument that lost a character
        std::string said;  // the whole of stderr
        int exit;
    };
    // For names the command reads from: the file or folder exists already, so the advice is to
    // rename or move it.
    const std::string reading = ": its name has characters that the system's code page (932) cannot write, which "
                                "reach this program as others (as shown); rename it, or the folders it is in, with "
                                "that code page's characters only (Japanese, letters, digits), or move it to a "
                                "folder so named\n";
    // For names the command writes to: the advice is to choose another name. The demonstration's
    // folder belongs here, the plug-ins' folder to the reading kind.
    const std::string writing = ": its name has characters that the system's code page (932) cannot write, which "
                                "reach this program as others (as shown); give a name, in a folder, written with "
                                "that code page's characters only (Japanese, letters, digits)\n";
    const Case cases[] = {
        {{"--input", "?in.bmp", "--output", "b.bmp"}, 1, "error: the input ?in.bmp" + reading, kCommandFailed},
        {{"--input", "a.bmp", "--output", "?.bmp"}, 3, "error: the output ?.bmp" + writing, kCommandFailed},
        {{"--input", "a.bmp", "--output", "b.bmp", "--mask=d\\??mask.bmp"}, 4,
         "error: the mask d\\??mask.bmp" + reading, kCommandFailed},
        {{"--plugins", "?"}, 1, "error: the plug-ins' folder ?" + reading, kCommandFailed},
        {{"--demo-folder", "?demo"}, 1, "error: the demonstration's folder ?demo" + writing, kCommandFailed},
        // A misused argument is a misuse first, whatever its characters.
        {{"--filter", "?"}, 1,
         "error: unknown filter \"?\" (invert, grey, blur or none)\nsee velmora-host --help\n", kCommandMisused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        std::ostringstream out, err;
        // The program name is not set in this test, so the misuse case also relies on the
        // environment's default to give "velmora-host" in the --help line.
        HostCommandEnvironment environment;
        environment.pluginFolders = {"/nonexistent-velmora"};
        environment.out = &out;
        environment.err = &err;
        // One flag for each argument, in the same order. The question marks in the names are not
        // what triggers the message; the flag tells the command which argument arrived changed.
        environment.lostArguments.assign(c.args.size(), false);
        environment.lostArguments[c.lost] = true;
        environment.codePage = 932;
        EXPECT_EQ(RunHostCommand(c.args, environment), c.exit);
        EXPECT_EQ(err.str(), c.said);
        EXPECT_TRUE(out.str().empty());
    }
}

// The demonstration needs the plug-ins as much as a picture run does. The error lists the folders
// searched, which tells the user where the files were expected.
TEST(HostCommand, MissingPluginsFailWithTheFoldersTried) {
    const CommandOutput demo = RunCommand({});
    EXPECT_EQ(demo.exit, kCommandFailed);
    EXPECT_NE(demo.err.find("cannot find Velmora.auf and VelmoraExe.auf"), std::string::npos) << demo.err;
    EXPECT_NE(demo.err.find("/nonexistent-velmora"), std::string::npos) << demo.err;

    const CommandOutput given = RunCommand({"--plugins", "/also-missing", "--input", "a.bmp", "--output", "b.bmp"});
    EXPECT_EQ(given.exit, kCommandFailed);
    EXPECT_NE(given.err.find("/also-missing"), std::string::npos) << given.err;
    EXPECT_EQ(given.err.find("/nonexistent-velmora"), std::string::npos) << "--plugins replaces the default folders";
}
}  // namespace

namespace {
// FileNameOf cuts at either kind of separator on every platform, and returns a bare name
// unchanged. AbsolutePath leaves an absolute path as it is and otherwise builds one without the
// "./" part.
TEST(HostCommandPaths, SlotNamesAndPathsComeFromTheGivenFile) {
    EXPECT_EQ(FileNameOf("/a/b/mask.bmp"), "mask.bmp");
    EXPECT_EQ(FileNameOf("C:\\pictures\\mask.bmp"), "mask.bmp");
    EXPECT_EQ(FileNameOf("mask.bmp"), "mask.bmp");
    EXPECT_EQ(AbsolutePath("/already/there.bmp"), "/already/there.bmp");
    const std::string made = AbsolutePath("./mask.bmp");
    ASSERT_EQ(made.front(), '/') << made;
    EXPECT_EQ(made.find("./"), std::string::npos) << made;
    // "/mask.bmp" is 9 characters long, so this compares the end of the path whatever the current
    // folder is.
    EXPECT_EQ(made.substr(made.size() - 9), "/mask.bmp") << made;
}
}  // namespace

namespace {
// The largest picture whose blocks fit into the free regions at once, at the picture's proportions.
TEST(HostCommandMemory, TheLargestPictureIsTheOneWhoseBlocksAllFit) {
    // Bytes per pixel of the three blocks a picture needs: two frames of 6 and the picture's own
    // 3. A block must lie in one region entirely, so the sum of free bytes alone does not decide
    // what fits.
    const uint32_t blocks[] = {6, 6, 3};
    struct Case {
        std::vector<uint64_t> regions;
        int32_t width, height;
        PictureSize fits;
    };
    // For two regions of 600 bytes, 8 x 8 is 64 pixels: blocks of 384, 384 and 192 bytes, and 384
    // + 192 = 576 fits into one region. At 9 x 9, 81 pixels, one region would have to hold 486 +
    // 243 = 729. With 14 bytes not even one pixel of 15 fits, which gives 0 x 0 instead of an
    // error.
    const Case cases[] = {
        // One region holds all three: 15 bytes a pixel, 1500 bytes are 100 pixels.
        {{1500}, 10, 10, {10, 10}},
        {{1499}, 10, 10, {9, 10}},  // 99 pixels: 9 columns of 10 rows at most (99 / 9 = 11, cut to 10)
        // Two regions: the frames each in one, the picture beside one of them.
        {{600 + 300, 600}, 10, 10, {10, 10}},
        {{600, 600}, 10, 10, {8, 8}},  // the 3-byte block needs room beside a frame: 66 pixels
        // The proportions kept: 2:1.
        {{15 * 200}, 40, 20, {20, 10}},
        {{}, 10, 10, {0, 0}},
        {{14}, 10, 10, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.regions));
        // The 3 is the number of entries in blocks and has to change with it. In the case without
        // regions the count is 0 and data() may be null, so the function must not read through the
        // pointer then.
        const PictureSize fits =
            LargestFittingPicture(c.regions.data(), c.regions.size(), blocks, 3, c.width, c.height);
        EXPECT_EQ(fits.width, c.fits.width);
        EXPECT_EQ(fits.height, c.fits.height);
    }
}
}  // namespace
