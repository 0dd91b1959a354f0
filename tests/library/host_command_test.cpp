// The host's command with the built plug-ins: what it writes must be what the
// pair's model makes of the picture.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "testhost/command/host_command.h"
#include "testhost/emulator/colour_conversion.h"
#include "testhost/native/native_system_control.h"
#include "testhost/tools/sample_pictures.h"
#include "testhost/tools/whole_file.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/command_depth_cases.h"
#include "tests/support/command_expectation.h"
#include "tests/support/range_model.h"
#include "tests/support/temporary_folder.h"

namespace {
// The stream opens in binary, so the bytes come back exactly as they lie on disk. The empty braces
// are the end iterator. A file that cannot be opened gives an empty vector instead of an error, so
// callers compare the result with contents they know to be non-empty.
std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Each run gets a fresh environment that names the two built plug-ins, so no option carries over
// from one run to the next. The signature matters too: the function itself is handed to
// ExpectEveryDepthRunsLikeItsColours as the way to run the command.
CommandOutput RunCommand(const std::vector<std::string>& args) {
    HostCommandEnvironment environment;
    environment.builtPlugins = PluginPaths{VELMORA_START_LIBRARY, VELMORA_APPLY_LIBRARY};
    return RunCommandCapturing(args, environment);
}

// Gives each test a folder of its own and reads and writes pictures there by bare file name. Tests
// may therefore all use in.bmp and out.bmp, but the cases inside one test share the folder and
// must mind what an earlier case left in it.
class HostCommandRun : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running. Without that check an empty folder_
    // would turn File("in.bmp") into "/in.bmp", at the root of the file system.
    void SetUp() override {
        folder_ = MakeTemporaryFolder("command");
        ASSERT_FALSE(folder_.empty());
    }
    std::string File(const std::string& name) const { return folder_ + "/" + name; }
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. After a
    // failed read the test goes on with whatever the image holds, and the failure is already
    // recorded with its reason.
    RgbImage Read(const std::string& name) const {
        RgbImage image;
        std::string error;
        EXPECT_TRUE(ReadBmpFile(File(name), &image, &error)) << error;
        return image;
    }
    // ASSERT needs a function that returns void, and it leaves only this helper: the calling test
    // continues after a failed write.
    void Write(const std::string& name, const RgbImage& image) const {
        std::string error;
        ASSERT_TRUE(WriteBmpFile(File(name), image, &error)) << error;
    }

    // Held without a closing slash, which File adds. Code that cuts a path back to its bare name
    // has to skip size() + 1 characters for that reason.
    std::string folder_;
};

TEST_F(HostCommandRun, RectangleRunsMatchTheModel) {
    const RgbImage input = MakeTestPicture(13, 9);  // 39 bytes a row: the file pads every row
    Write("in.bmp", input);
    // The region and strideExtra repeat for the model what the options tell the command, so the
    // two must be changed together: --stride-extra 3 goes with a strideExtra of 3, and a case
    // without the option has 0.
    struct Case {
        std::vector<std::string> options;
        BuiltinKind filter;
        ModelRegion region;
        int32_t strideExtra;
    };
    // The fifth field of a region is true when the filter's work stays inside it. --outside goes
    // with true and --inside with false: these options name the side that gets the original
    // picture back. The second region, 9 x 9 from 10,6, runs past the 13 x 9 picture, so only
    // columns 10 to 12 and rows 6 to 8 of it exist.
    const Case cases[] = {
        {{"--filter", "invert", "--x", "3", "--y", "2", "--width", "5", "--height", "4", "--stride-extra", "3"},
         BuiltinKind::Invert, {3, 2, 5, 4, true, nullptr}, 3},
        {{"--filter", "grey", "--inside", "--x", "10", "--y", "6", "--width", "9", "--height", "9"},
         BuiltinKind::Grey, {10, 6, 9, 9, false, nullptr}, 0},
        // Unset tracks take the middle half: 13 x 9 gives 3, 2, 6 x 4.
        {{"--filter", "blur", "--outside"}, BuiltinKind::BoxBlur, {3, 2, 6, 4, true, nullptr}, 0},
    };
    for (const Case& c : cases) {
        // All cases write the same out.bmp and it is not removed in between. The exit code and the
        // "wrote" line are checked before the pixels, so a picture left by the case before is not
        // taken for this one's.
        std::vector<std::string> args = {"--input", File("in.bmp"), "--output", File("out.bmp")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(args.back());
        const CommandOutput run = RunCommand(args);
        ASSERT_EQ(run.exit, kCommandSucceeded) << run.err;
        EXPECT_NE(run.out.find("wrote " + File("out.bmp")), std::string::npos) << run.out;
        std::string first;
        // The model computes the whole expected picture, converted and filtered, and the two must
        // agree in every pixel. The string receives the first difference, which is printed when
        // the count is not 0.
        EXPECT_EQ(CountDifferences(ExpectedCommandOutput(input, c.filter, c.region, c.strideExtra), Read("out.bmp"),
                                   &first),
                  0)
            << first;
    }
}

// Runs with no filter, so the outline is the only change the picture can show. Each pixel is
// compared with the model, and the inverted ones are counted as well, so that a model which found
// no outline at all could not pass.
TEST_F(HostCommandRun, PreviewShowsTheOutlineInverted) {
    const RgbImage input = MakeTestPicture(11, 8);
    Write("in.bmp", input);
    const CommandOutput run = RunCommand({"--input", File("in.bmp"), "--output", File("out.bmp"), "--filter", "none",
                                          "--preview", "--x", "2", "--y", "1", "--width", "6", "--height", "5"});
    ASSERT_EQ(run.exit, kCommandSucceeded) << run.err;
    const RgbImage output = Read("out.bmp");
    const ModelRegion region{2, 1, 6, 5, true, nullptr};
    int32_t inverted = 0;
    for (int32_t r = 0; r < input.height; ++r) {
        for (int32_t c = 0; c < input.width; ++c) {
            if (r == region.y && c == region.x) continue;  // on two edges: once or twice is the filter's choice
            // Even an untouched pixel goes to YC and back on its way through the command, so the
            // expected value takes the same round trip. Comparing with the input directly would
            // report rounding as a change.
            PixelRgb expected = YcToRgb(RgbToYc(input.At(r, c)));
            if (ModelOnOutline(region, r, c)) {
                // The inversion is applied to the YC value, before the way back to RGB. Inverting
                // the RGB value instead could round differently.
                expected = YcToRgb(ModelOutlineInvert(RgbToYc(input.At(r, c))));
                ++inverted;
            }
            const PixelRgb& got = output.At(r, c);
            EXPECT_TRUE(got.b == expected.b && got.g == expected.g && got.r == expected.r)
                << "row " << r << " column " << c;
        }
    }
    // Two edges of 6 pixels and two of 5 are 22 places. The corner at 2,1 lies on two of them,
    // which leaves 21 different pixels, and the loop skips that one, which leaves 20. The total
    // also says that no other corner is shared: each further shared one would lower it by 1.
    EXPECT_EQ(inverted, 2 * 6 + 2 * 5 - 2) << "the corner pixel on two edges is skipped";
}

TEST_F(HostCommandRun, MaskRunsBlendByTheSlotsFile) {
    const RgbImage input = MakeTestPicture(12, 10);
    Write("in.bmp", input);
    // A mask of the region's own size, so that scaling takes every pixel as it is.
    const RgbImage mask = MakeRadialMask(8, 6);
    Write("mask.bmp", mask);
    std::vector<PixelYc> weights;
    // One weight for each mask pixel, in the picture's own order. The region below holds only a
    // pointer to this vector, so it has to outlive every use of the region.
    for (const PixelRgb& p : mask.pixels) weights.push_back(RgbToYc(p));

    // The same mask is run both ways round: --outside keeps the filter's work where the mask is
    // white, --inside restores the original there. The 8 x 6 region from 3,2 ends at column 10 and
    // row 7, within the 12 x 10 picture, so no part of the mask is cut off.
    for (bool keepWhite : {true, false}) {
        SCOPED_TRACE(keepWhite ? "white kept" : "white restored");
        const CommandOutput run =
            RunCommand({"--input", File("in.bmp"), "--output", File("out.bmp"), "--mask", File("mask.bmp"), "--slot",
                        "7", keepWhite ? "--outside" : "--inside", "--x", "3", "--y", "2", "--width", "8",
                        "--height", "6"});
        ASSERT_EQ(run.exit, kCommandSucceeded) << run.err;
        // Asked before the pixels are compared, so that a mask which was not taken up is reported
        // by that message and not as a long count of differing pixels.
        EXPECT_EQ(run.err.find("did not take up mask mode"), std::string::npos) << run.err;
        const ModelRegion region{3, 2, 8, 6, keepWhite, &weights};
        std::string first;
        EXPECT_EQ(
            CountDifferences(ExpectedCommandOutput(input, BuiltinKind::Invert, region, 0), Read("out.bmp"), &first), 0)
            << first;
    }
}

TEST_F(HostCommandRun, FilesThatCannotBeReadOrWrittenSayWhy) {
    Write("in.bmp", MakeTestPicture(4, 4));
    Write("mask.bmp", MakeRadialMask(4, 3));
    // Nothing ever writes to this FIFO, and a plain blocking open for reading would wait for a
    // writer without end. The command has to find out what kind of file it is before it opens it
    // that way, or this test hangs.
    ASSERT_EQ(mkfifo(File("fifo.bmp").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(File("folder.bmp").c_str(), 0700), 0);
    {
        std::FILE* empty = std::fopen(File("empty.bmp").c_str(), "wb");
        ASSERT_NE(empty, nullptr);
        std::fclose(empty);
    }
    ASSERT_EQ(chmod(File("mask.bmp").c_str(), 0), 0);
    // With privileges that ignore permissions (root) the locked mask still opens.
    const bool permissionsApply = access(File("mask.bmp").c_str(), R_OK) != 0;
    const std::string in = File("in.bmp"), out = File("out.bmp");
    struct Case {
        std::vector<std::string> args;
        std::string said;  // the whole of stderr: one line
        bool applies;
    };
    // /dev/zero never comes to an end, so it too must be refused by its kind and not by reading it
    // through. The two output cases differ in wording: a missing parent folder is "cannot create",
    // with the system's reason, while a folder in the target's place is "cannot write", with a
    // reason of the command's own.
    const Case cases[] = {
        {{"--input", "/dev/zero", "--output", out}, "error: /dev/zero is a device or a FIFO, not a BMP file", true},
        {{"--input", File("fifo.bmp"), "--output", out},
         "error: " + File("fifo.bmp") + " is a device or a FIFO, not a BMP file", true},
        {{"--input", File("folder.bmp"), "--output", out},
         "error: " + File("folder.bmp") + " is a folder, not a BMP file", true},
        {{"--input", File("empty.bmp"), "--output", out},
         "error: " + File("empty.bmp") + ": the file is empty, not a BMP file", true},
        {{"--input", File("missing.bmp"), "--output", out},
         "error: cannot open " + File("missing.bmp") + ": " + std::strerror(ENOENT), true},
        {{"--input", in, "--output", out, "--mask", File("gone.bmp")},
         "error: cannot open the mask " + File("gone.bmp") + ": " + std::strerror(ENOENT), true},
        {{"--input", in, "--output", out, "--mask", File("mask.bmp")},
         "error: cannot open the mask " + File("mask.bmp") + ": " + std::strerror(EACCES), permissionsApply},
        {{"--input", in, "--output", File("no/such/out.bmp")},
         "error: cannot create " + File("no/such/out.bmp") + ": " + std::strerror(ENOENT), true},
        {{"--input", in, "--output", File("folder.bmp")},
         "error: cannot write " + File("folder.bmp") + ": it is a folder; give the name of a file to write in it",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        if (!c.applies) continue;
        const CommandOutput run = RunCommand(c.args);
        EXPECT_EQ(run.exit, kCommandFailed);
        // Compared whole, not searched: the reason must be the only line on stderr, with one
        // newline after it. A second message from a deeper layer would fail here.
        EXPECT_EQ(run.err, c.said + "\n");
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    if (!permissionsApply) std::printf("note: permissions do not apply to this user; the locked mask was not tried\n");
    // The loop uses EXPECT only, so a failed case still reaches these lines and the mode and the
    // folder are put back. rmdir takes away only an empty folder.
    chmod(File("mask.bmp").c_str(), 0600);
    rmdir(File("folder.bmp").c_str());
}

TEST_F(HostCommandRun, InputsOfEveryDepthRunLikeTheirColours) {
    ExpectEveryDepthRunsLikeItsColours(RunCommand, File("in.bmp"), File("out.bmp"));
}

// ImageMagick writes palette pictures run-length coded by default; the command reads them as they are.
TEST_F(HostCommandRun, ReadsRunLengthFilesAsImageMagickWritesThem) {
    // The shell's exit status is 0 only if convert exists and runs. A machine without it fails the
    // test at once, with a message that says what to install, and does not skip it unnoticed.
    ASSERT_EQ(std::system("convert -version > /dev/null 2>&1"), 0)
        << "ImageMagick's convert is needed (scripts/install-dependencies.sh installs it)";
    const RgbImage picture = MakeTestPicture(13, 9);  // 117 colours: one palette
    {
        // PPM stores each pixel as red, green, blue with no padding between rows, so the channels
        // are written one by one and not as the struct lies in memory. The enclosing block closes
        // the stream, which flushes every byte before convert opens the file.
        std::ofstream ppm(File("in.ppm"), std::ios::binary);
        ppm << "P6\n" << picture.width << " " << picture.height << "\n255\n";
        for (const PixelRgb& p : picture.pixels) ppm << char(p.r) << char(p.g) << char(p.b);
    }
    // The options go straight in front of the quoted output path. "BMP3:" has to touch it, since
    // it is a prefix of the file name, while the other entry ends in a space so that the path
    // stays an argument of its own.
    struct Case {
        const char* what;
        const char* options;  // between the source and the output
        uint32_t infoSize;    // the header the file must have, so the case covers what it says
    };
    const Case cases[] = {
        {"BMP3, asked for RLE", "-type palette -compress RLE BMP3:", 40},
        {"its default for a palette picture", "-type palette ", 124},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this a convert that exits with 0 but writes nothing would leave the file of the
        // case before to be tested again.
        unlink(File("in.bmp").c_str());
        const std::string command = "convert '" + File("in.ppm") + "' " + c.options + "'" + File("in.bmp") + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream written(File("in.bmp"), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(written), {}};
        // Makes the reads below valid. The info header follows the 14-byte file header: its size
        // is at byte 14, the bits a pixel at 28, and the compression field takes 30 to 33, so 34
        // bytes reach its end. The low two bytes of the size are enough for 40 and 124.
        ASSERT_GE(bytes.size(), 34u);
        EXPECT_EQ(bytes[14] | bytes[15] << 8, int(c.infoSize));
        EXPECT_EQ(bytes[28], 8) << "bits a pixel";
        EXPECT_EQ(bytes[30], 1) << "RLE8";

        // Neither a filter nor a side is given, so this also relies on the defaults: the
        // comparison expects the invert filter, kept inside the region.
        const CommandOutput run = RunCommand({"--input", File("in.bmp"), "--output", File("out.bmp"), "--x", "2",
                                              "--y", "1", "--width", "7", "--height", "5"});
        ASSERT_EQ(run.exit, kCommandSucceeded) << run.err;
        std::string first;
        EXPECT_EQ(CountDifferences(ExpectedCommandOutput(picture, BuiltinKind::Invert, {2, 1, 7, 5, true, nullptr}, 0),
                                   Read("out.bmp"), &first),
                  0)
            << first;
    }
}

// Unset tracks take the middle half of the picture as far as the tracks reach, and the command says
// which region it applied: on 3840 x 2160 the tracks' 1024 x 720, not the half's 1920 x 1080.
TEST_F(HostCommandRun, TheDefaultRegionIsTheOneApplied) {
    // A grey that inverting visibly changes: 0x60 is 96 and its inverse lies near 159. A grey
    // close to 128 would come out almost the same, and the count of changed pixels below would
    // mean nothing.
    const uint32_t grey = 0x606060;
    struct Case {
        int32_t width, height;
        int32_t x, y, regionWidth, regionHeight;
        std::string note;  // stderr
    };
    // For 3840 x 2160 the middle half starts at a quarter, 960,540, and measures 1920 x 1080.
    // Width and height are cut to the tracks' 1024 and 720 while the origin stays, so the region
    // is no longer centred. For 1600 x 900 the half is 400,225 800 x 450, within every track, and
    // stderr must stay empty.
    const Case cases[] = {
        {3840, 2160, 960, 540, 1024, 720,
         "note: the default region, the middle half of the picture (960,540 1920 x 1080), is past the start "
         "filter's tracks: the region applied is 960,540 1024 x 720\n"},
        {1600, 900, 400, 225, 800, 450, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Run lengths keep the input file small: stored plainly at 24 bits, the larger picture
        // would take 3840 x 2160 x 3 bytes, nearly 25 million.
        ASSERT_TRUE(WriteBytes(File("in.bmp"), MakeBmp(PlainPictureInRunLengths(c.width, c.height, grey))));
        const CommandOutput run = RunCommand({"--input", File("in.bmp"), "--output", File("out.bmp")});
        ASSERT_EQ(run.exit, kCommandSucceeded) << run.err;
        const std::string region = std::to_string(c.x) + "," + std::to_string(c.y) + " " +
                                   std::to_string(c.regionWidth) + " x " + std::to_string(c.regionHeight);
        EXPECT_EQ(run.out, "wrote " + File("out.bmp") + " (" + std::to_string(c.width) + " x " +
                               std::to_string(c.height) + ", region " + region + ")\n");
        EXPECT_EQ(run.err, c.note);
        // The invert filter acts inside the region only: exactly its pixels changed.
        const RgbImage output = Read("out.bmp");
        ASSERT_EQ(output.width, c.width);
        // The grey as it looks after the trip to YC and back, which pixels outside the region make
        // as well. Comparing with 0x60 itself could count rounding as a change.
        const PixelRgb kept = YcToRgb(RgbToYc(PixelRgb{0x60, 0x60, 0x60}));
        int64_t inside = 0, outsideChanged = 0;
        for (int32_t r = 0; r < output.height; ++r)
            for (int32_t col = 0; col < output.width; ++col) {
                const PixelRgb& p = output.At(r, col);
                const bool same = p.r == kept.r && p.g == kept.g && p.b == kept.b;
                const bool within = col >= c.x && col < c.x + c.regionWidth && r >= c.y && r < c.y + c.regionHeight;
                if (within && !same) ++inside;
                if (!within && !same) ++outsideChanged;
            }
        // Every pixel of the region must have changed, 1024 x 720 = 737280 in the first case and
        // 800 x 450 = 360000 in the second, and the next check wants none changed elsewhere.
        // Together they fix the region exactly, not only its size.
        EXPECT_EQ(inside, int64_t(c.regionWidth) * c.regionHeight);
        EXPECT_EQ(outsideChanged, 0);
    }
}

TEST_F(HostCommandRun, TheTracksRangesComeFromTheStartFilter) {
    Write("in.bmp", MakeTestPicture(4, 4));
    const std::vector<std::string> io = {"--input", File("in.bmp"), "--output", File("out.bmp")};
    struct Case {
        std::vector<std::string> more;
        const char* reason;
    };
    // Each value is one past the end of its track: 1024 for x, 720 for the height, 100 for the
    // slot. When a track's range changes, both the value and the text have to follow, and so does
    // the 0-1024 expected from the help below.
    const Case cases[] = {
        {{"--x", "1025"}, "--x takes a whole number from 0 to 1024, not 1025"},
        {{"--height", "721"}, "--height takes a whole number from 0 to 720, not 721"},
        {{"--mask", File("in.bmp"), "--slot", "101"}, "--slot takes a whole number from 0 to 100, not 101"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::vector<std::string> args = io;
        args.insert(args.end(), c.more.begin(), c.more.end());
        const CommandOutput run = RunCommand(args);
        // A wrong option ends with kCommandMisused and a second line pointing to --help; a file
        // that fails ends with kCommandFailed and the reason alone. The tests of this file keep
        // the two apart by exit code and by text.
        EXPECT_EQ(run.exit, kCommandMisused);
        EXPECT_EQ(run.err, std::string("error: ") + c.reason + "\nsee velmora-host --help\n");
        EXPECT_EQ(access(File("out.bmp").c_str(), F_OK), -1) << "nothing written";
    }
    const CommandOutput help = RunCommand({"--help"});
    EXPECT_NE(help.out.find("left column of the region (0-1024)"), std::string::npos) << help.out;
}

TEST_F(HostCommandRun, RefusedMasksEndTheCommandWithTheReason) {
    Write("in.bmp", MakeTestPicture(6, 5));
    Write("mask.bmp", MakeRadialMask(4, 3));
    {
        std::FILE* text = std::fopen(File("text.bmp").c_str(), "wb");
        ASSERT_NE(text, nullptr);
        std::fputs("not a picture", text);
        std::fclose(text);
        std::FILE* empty = std::fopen(File("empty.bmp").c_str(), "wb");
        ASSERT_NE(empty, nullptr);
        std::fclose(empty);
    }
    ASSERT_EQ(mkdir(File("folder.bmp").c_str(), 0700), 0);
    // The start filter's one message, as the terminal shows it.
    const std::string badFormat = "\u8aad\u307f\u8fbc\u3093\u3060\u30d5\u30a1\u30a4\u30eb\u306e\u5f62\u5f0f\u304c"
                                  "\u6b63\u3057\u304f\u3042\u308a\u307e\u305b\u3093\u3002";
    struct Case {
        const char* mask;
        std::vector<std::string> region;
        std::vector<std::string> said;  // each on stderr
        long lines;                      // the box's, then the reason
    };
    // The first two masks reach the start filter, which shows its message box, so stderr has two
    // lines. The folder is turned away without a box, and so is a good mask with an empty region,
    // which leaves one. An empty region is an error only with a mask here: without one the command
    // succeeds and prints a note.
    const Case cases[] = {
        {"text.bmp", {}, {"message box \"Velmora\": " + badFormat + " (answered OK)\n", "refused the mask"}, 2},
        {"empty.bmp", {}, {"message box \"Velmora\": " + badFormat, "refused the mask"}, 2},
        {"folder.bmp", {}, {"is a folder, not a BMP file"}, 1},
        {"mask.bmp", {"--width", "0"}, {"refused the mask", "the region is empty"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // The last check of the loop wants no output file, so one written by an earlier case must
        // not be left to fail the later ones too.
        unlink(File("out.bmp").c_str());
        std::vector<std::string> args = {"--input",       File("in.bmp"), "--output",
                                         File("out.bmp"), "--mask",       File(c.mask)};
        args.insert(args.end(), c.region.begin(), c.region.end());
        const CommandOutput run = RunCommand(args);
        EXPECT_EQ(run.exit, kCommandFailed);
        for (const std::string& said : c.said) EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.lines) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(access(File("out.bmp").c_str(), F_OK), -1) << "nothing written";
    }
    rmdir(File("folder.bmp").c_str());
}

TEST_F(HostCommandRun, ARegionPastThePictureIsCutWithANote) {
    const RgbImage input = MakeTestPicture(10, 8);
    Write("in.bmp", input);
    // The region would end at column 26 and row 25, but the picture is 10 x 8, so the filter can
    // act on columns 6 to 9 and rows 5 to 7 only: 12 pixels. The model is given the uncut region
    // and has to arrive at the same part.
    const CommandOutput run = RunCommand({"--input", File("in.bmp"), "--output", File("out.bmp"), "--filter-inside",
                                          "--x", "6", "--y", "5", "--width", "20", "--height", "20"});
    ASSERT_EQ(run.exit, kCommandSucceeded) << run.err;
    EXPECT_NE(run.err.find("reaches past the picture (10 x 8)"), std::string::npos) << run.err;
    std::string first;
    EXPECT_EQ(CountDifferences(ExpectedCommandOutput(input, BuiltinKind::Invert, {6, 5, 20, 20, true, nullptr}, 0),
                               Read("out.bmp"), &first),
              0)
        << first;
}

TEST_F(HostCommandRun, TheDemonstrationWritesItsWholeSet) {
    const CommandOutput run = RunCommand({"--demo-folder", folder_});
    ASSERT_EQ(run.exit, kCommandSucceeded) << run.err;
    const char* files[] = {"sample.bmp",          "mask-radial.bmp",           "mask-star.bmp",
                           "filtered.bmp",        "rectangle-filter-inside.bmp", "rectangle-filter-outside.bmp",
                           "radial-white-kept.bmp", "radial-white-restored.bmp", "star-white-kept.bmp",
                           "star-white-restored.bmp", "preview-outline.bmp",     "preview-mask.bmp"};
    // Every file must be both announced and readable as a BMP. Only three of the set are compared
    // pixel by pixel below; of the others just a width above 0 is asked.
    for (const char* file : files) {
        EXPECT_NE(run.out.find("wrote " + File(file)), std::string::npos) << file;
        EXPECT_GT(Read(file).width, 0) << file;
    }
    // The size must be the one the demonstration uses, or the comparison fails. sample.bmp is the
    // scene itself and is compared with it directly, with no trip through YC.
    const RgbImage scene = MakeSampleScene(640, 360);
    std::string first;
    EXPECT_EQ(CountDifferences(scene, Read("sample.bmp"), &first), 0) << first;
    // The middle half of 640 x 360: a quarter in from each side is 160,90, and half of each length
    // is 320 x 180.
    const ModelRegion middle{160, 90, 320, 180, true, nullptr};
    EXPECT_EQ(CountDifferences(ExpectedCommandOutput(scene, BuiltinKind::Invert, middle, 0),
                               Read("rectangle-filter-inside.bmp"), &first),
              0)
        << first;
    // An empty region with the filter's work kept outside it is the way to tell the model that the
    // filter acts on the whole picture.
    const ModelRegion everywhere{0, 0, 0, 0, false, nullptr};
    EXPECT_EQ(CountDifferences(ExpectedCommandOutput(scene, BuiltinKind::Invert, everywhere, 0), Read("filtered.bmp"),
                               &first),
              0)
        << first;
}
}  // namespace

namespace {
// The start filter cannot reserve the memory to save the frame: the apply filter would leave the
// filter's work everywhere, so the command writes nothing, ends with 1 and says what fits.
TEST_F(HostCommandRun, AFrameTheStartFilterCouldNotSaveEndsWithTheSizeThatFits) {
    Write("in.bmp", MakeTestPicture(40, 30));
    struct Case {
        long long refusedFrom;  // bytes of the stand-in system's shared memory refused from
        bool written;
    };
    // The snapshot of 40 x 30 takes 7200 bytes; 2400 pixels' worth is the most a refusal from 14401 leaves.
    const Case cases[] = {{7200, false}, {14401, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusedFrom);
        unlink(File("out.bmp").c_str());
        // The limit is state shared by the whole process, not a setting of one run. It is lifted
        // straight after the run, before any check, so that neither the next case nor another test
        // meets it.
        native_system::RefuseMemory(kNativeSharedMemory, c.refusedFrom);
        const CommandOutput run = RunCommand({"--input", File("in.bmp"), "--output", File("out.bmp")});
        native_system::AllowAllMemory();
        EXPECT_EQ(run.exit, c.written ? kCommandSucceeded : kCommandFailed) << run.err;
        EXPECT_EQ(access(File("out.bmp").c_str(), F_OK) == 0, c.written);
        if (c.written) continue;
        EXPECT_TRUE(run.out.empty()) << run.out;
        // 7199 bytes are 1199 pixels: 39 x 29 at these proportions, less 15 in a hundred each.
        EXPECT_EQ(run.err, "error: " + File("in.bmp") +
                               " (40 x 30) is too large for this 32-bit program's memory (the start filter could not "
                               "reserve the memory to save the frame): the limit is its address space of 4 GiB, not "
                               "the machine's memory; here a picture of about 33 x 24 (these proportions) fits; "
                               "nothing written\n");
    }
}

TEST_F(HostCommandRun, TheOutputIsNeverTheInputNorANonBitmapName) {
    Write("in.bmp", MakeTestPicture(6, 4));
    ASSERT_EQ(mkdir(File("sub").c_str(), 0700), 0);
    ASSERT_EQ(symlink(File("in.bmp").c_str(), File("link.bmp").c_str()), 0);
    const std::string self = "is the input's own file: give another name, so that the picture is not written over";
    struct Case {
        std::string output;
        std::string reason;  // "" when written
    };
    // The first three outputs are one file under three names: its own, a way round through a
    // folder, and a symbolic link. Comparing the paths as text would catch only the first. The
    // rest show that the ending is judged without regard to case, is repeated in the message as it
    // was typed, and may be absent.
    const Case cases[] = {
        {File("in.bmp"), "--output " + File("in.bmp") + " " + self},
        {File("sub/../in.bmp"), "--output " + File("sub/../in.bmp") + " " + self},
        {File("link.bmp"), "--output " + File("link.bmp") + " " + self},
        {File("out.png"), "--output " + File("out.png") +
                              ": the command writes BMP files only, and a .png name would not say what the file "
                              "holds; give a name ending in .bmp"},
        {File("out.JPG"), "--output " + File("out.JPG") +
                              ": the command writes BMP files only, and a .JPG name would not say what the file "
                              "holds; give a name ending in .bmp"},
        {File("out.BMP"), ""},
        {File("no-extension"), ""},
    };
    // Taken before the first run and compared after the last, so it covers the refused runs as
    // well as the two that write.
    const std::vector<uint8_t> before = ReadWholeFile(File("in.bmp"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const CommandOutput run = RunCommand({"--input", File("in.bmp"), "--output", c.output});
        if (c.reason.empty()) {
            EXPECT_EQ(run.exit, kCommandSucceeded) << run.err;
            continue;
        }
        EXPECT_EQ(run.exit, kCommandMisused);
        EXPECT_EQ(run.err, "error: " + c.reason + "\nsee velmora-host --help\n");
        // A refused run must not create its output, yet three of the refused names lead to the
        // input, which exists already. For those access has to succeed, and for the .png and .JPG
        // names it has to fail.
        EXPECT_EQ(access(c.output.c_str(), F_OK) == 0, c.output.find("in.bmp") != std::string::npos ||
                                                           c.output == File("link.bmp"));
    }
    EXPECT_EQ(ReadWholeFile(File("in.bmp")), before) << "the input is as it was";
}

TEST_F(HostCommandRun, ARegionThatLeavesNothingSaysWhereTheFilterActs) {
    Write("in.bmp", MakeTestPicture(10, 8));
    Write("dot.bmp", MakeTestPicture(1, 1));
    struct Case {
        std::vector<std::string> args;
        std::string note;
        ModelRegion region;
    };
    // The regions sit just past the edge: the last column of a picture 10 wide is 9, so x = 10 is
    // the first one outside, and with 8 rows y = 8 is. Half of a 1 x 1 picture rounds down to 0 x
    // 0, which is how a default region comes to be empty.
    const Case cases[] = {
        {{"--input", File("in.bmp"), "--x", "2", "--y", "2", "--width", "0", "--height", "5"},
         "note: the region 2,2 0 x 5 is empty: the filter acts nowhere, the picture comes out as it went in\n",
         {2, 2, 0, 5, true, nullptr}},
        {{"--input", File("in.bmp"), "--x", "10", "--y", "0", "--width", "4", "--height", "4"},
         "note: the region 10,0 4 x 4 lies wholly outside the picture (10 x 8): the filter acts nowhere, the picture "
         "comes out as it went in\n",
         {10, 0, 4, 4, true, nullptr}},
        {{"--input", File("in.bmp"), "--filter-outside", "--x", "3", "--y", "8", "--width", "4", "--height", "4"},
         "note: the region 3,8 4 x 4 lies wholly outside the picture (10 x 8): the filter acts on the whole picture\n",
         {3, 8, 4, 4, false, nullptr}},
        {{"--input", File("dot.bmp")},
         "note: the region 0,0 0 x 0 is empty (the middle half of so small a picture): the filter acts nowhere, the "
         "picture comes out as it went in\n",
         {0, 0, 0, 0, true, nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--output", File("out.bmp")});
        const CommandOutput run = RunCommand(args);
        ASSERT_EQ(run.exit, kCommandSucceeded) << run.err;
        EXPECT_EQ(run.err, c.note);
        // Cuts the folder and its slash from the input's path to get back the bare name that Read
        // takes. Each case must therefore begin with --input and a path made by File.
        const RgbImage input = Read(c.args[1].substr(folder_.size() + 1));
        std::string first;
        EXPECT_EQ(CountDifferences(ExpectedCommandOutput(input, BuiltinKind::Invert, c.region, 0), Read("out.bmp"),
                                   &first),
                  0)
            << first;
    }
}

// A picture of another kind under a BMP name, as input or as mask: named for what it is.
TEST_F(HostCommandRun, RenamedPicturesAndRefusedMasksSayWhatTheyAre) {
    Write("in.bmp", MakeTestPicture(8, 6));
    // Both arrays hold just the start of such a file and no picture. That is enough, because the
    // command has to name the kind from the leading bytes.
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0};
    ASSERT_TRUE(WriteBytes(File("photo.bmp"), png));
    ASSERT_TRUE(WriteBytes(File("shot.bmp"), jpeg));
    ASSERT_TRUE(WriteBytes(File("empty.bmp"), {}));
    // 12 bits a pixel: a depth neither reads.
    BmpPicture twelve = Picture(24, 2, {{0xFFFFFF, 0}}, {});
    std::vector<uint8_t> twelveBytes = MakeBmp(twelve);
    // Byte 28 is the low byte of the bits a pixel. Everything else stays as made for 24 bits, so
    // the depth is the one thing there is to refuse.
    twelveBytes[28] = 12;
    ASSERT_TRUE(WriteBytes(File("twelve.bmp"), twelveBytes));
    const std::string saveAs = "open it in a picture editor and save it as BMP (24 bits) to use it here";
    struct Case {
        std::vector<std::string> args;
        std::string said;  // the last line of stderr
    };
    const Case cases[] = {
        {{"--input", File("photo.bmp")},
         "error: " + File("photo.bmp") + ": not a BMP file: it holds a PNG picture under a BMP name; " + saveAs},
        {{"--input", File("in.bmp"), "--mask", File("shot.bmp")},
         "error: the start filter refused the mask " + File("shot.bmp") +
             ": not a BMP file: it holds a JPEG picture under a BMP name; " + saveAs},
        {{"--input", File("in.bmp"), "--mask", File("empty.bmp")},
         "error: the start filter refused the mask " + File("empty.bmp") + ": the file is empty"},
        {{"--input", File("in.bmp"), "--mask", File("twelve.bmp")},
         "error: the start filter refused the mask " + File("twelve.bmp") +
             ": 12-bit BMP files are not read (1, 4, 8, 24 and 32 are)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--output", File("out.bmp")});
        const CommandOutput run = RunCommand(args);
        EXPECT_EQ(run.exit, kCommandFailed);
        // Starts the search before the final newline and so finds the one that ends the line
        // above: in "a\nb\n" it starts at index 2, finds 1, and the last line begins at 2. With a
        // single line nothing is found and the text is taken from 0.
        const size_t last = run.err.rfind('\n', run.err.size() - 2);
        const std::string line = run.err.substr(last == std::string::npos ? 0 : last + 1);
        // Only the beginning is compared, because for a mask the plug-in's own message comes after
        // the reason. A case with more than two arguments is one that gives a mask.
        EXPECT_EQ(line.substr(0, c.said.size()), c.said) << run.err;
        if (c.args.size() > 2) {
            // The plug-in's own words follow the reason.
            EXPECT_NE(line.find("(its message: "), std::string::npos) << line;
        }
        EXPECT_EQ(access(File("out.bmp").c_str(), F_OK), -1) << "nothing written";
    }
}
}  // namespace

namespace {
// EndWritesOnInterrupt and WriteWholeFile take plain function pointers, which cannot carry a
// captured variable, so the result and the folder pass through globals.
InterruptedWrite gFound;
// Only notes the state and returns, where a real interrupt would end the process here. That lets
// the test go on and look at what is left on disk.
void Record(InterruptedWrite found) { gFound = found; }
std::string gFolder;
// Has the shape of the whileWriting hook, so the interrupt arrives in the middle of a write: the
// new file is made and half its bytes are in it.
void InterruptNow() { EndWritesOnInterrupt(Record); }
// Looks for any name with ".part" in it, so it depends on how the new file beside the target is
// named and must follow a change there. When the folder cannot be opened, the loop ends at once
// and closedir is not called.
bool PartialLeft() {
    DIR* folder = opendir(gFolder.c_str());
    bool found = false;
    while (dirent* entry = folder ? readdir(folder) : nullptr) found = found || std::strstr(entry->d_name, ".part");
    if (folder) closedir(folder);
    return found;
}

// What Ctrl-C finds at each moment of a write: before any, while the new file is being written
// (removed at once, the target as it was), and once the file is whole in its place.
TEST_F(HostCommandRun, AnInterruptRemovesTheNewFileAndTellsWhetherTheOutputIsThere) {
    gFolder = folder_;
    const std::vector<uint8_t> before = {'o', 'l', 'd'}, picture(100000, 7);
    std::string error;
    // The old file is made with WriteBytes, and the check after the first interrupt expects that
    // this does not count as a write.
    ASSERT_TRUE(WriteBytes(File("out.bmp"), before));
    EndWritesOnInterrupt(Record);
    EXPECT_EQ(gFound, InterruptedWrite::kNothingWritten);

    // The hook removes the new file halfway, so the write has to report failure and leave the
    // three old bytes in place. The picture differs from them in length and content, so even a
    // partial replacement would show.
    EXPECT_FALSE(WriteWholeFile(File("out.bmp"), picture, &error, InterruptNow));
    EXPECT_EQ(gFound, InterruptedWrite::kRemoved);
    EXPECT_FALSE(PartialLeft());
    EXPECT_EQ(ReadWholeFile(File("out.bmp")), before) << "the output is as it was";

    // A write made after an interrupt must succeed again, since Record returned and did not end
    // the process. Its file is whole, so the next interrupt finds kWritten.
    ASSERT_TRUE(WriteWholeFile(File("out.bmp"), picture, &error)) << error;
    EndWritesOnInterrupt(Record);
    EXPECT_EQ(gFound, InterruptedWrite::kWritten);
    EXPECT_EQ(ReadWholeFile(File("out.bmp")), picture);
    // No write took place since the last interrupt, and that one has already reported the finished
    // file, so the answer goes back to kNothingWritten.
    EndWritesOnInterrupt(Record);
    EXPECT_EQ(gFound, InterruptedWrite::kNothingWritten) << "a write is told once";
}
}  // namespace
