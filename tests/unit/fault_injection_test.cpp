// Faults from outside: memory refused for each buffer, settings values at and
// past the store's limit, a slot's file gone after the start, and the apply
// filter placed before the start filter while the frame changes size.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "apply/apply_callbacks.h"
#include "pair/start_controls.h"
#include "start/bitmap/bitmap_file.h"
#include "start/start_settings.h"
#include "start/start_texts.h"
#include "tests/support/mask_model.h"
#include "tests/support/range_model.h"
#include "tests/support/start_filter_fixture.h"
#include "tests/support/temporary_folder.h"

namespace {
using namespace start_controls;

// 24 bits, 8 x 8: a mask build's working rows (over 1 KiB) are larger than the file (246 bytes).
BmpPicture Gradient8x8() {
    // Red follows the row and green the column, so the 64 pixels differ from one another: row 1,
    // column 2 gives 0x204040. The largest step, 7 * 32 = 224, still fits its byte.
    std::vector<std::vector<uint32_t>> rows(8, std::vector<uint32_t>(8, 0));
    for (uint32_t r = 0; r < 8; ++r)
        for (uint32_t c = 0; c < 8; ++c) rows[r][c] = (r * 32) << 16 | (c * 32) << 8 | 0x40;
    return Picture(24, 8, rows);
}

// Fills the whole buffer, columns and rows past the visible size included. The seed shifts the
// first and third values, so frames with different seeds differ: pixel 0 starts with 101 for seed
// 1 and 202 for seed 2.
void FillFrame(HostFrame& frame, int seed) {
    for (size_t i = 0; i < frame.pixels.size(); ++i)
        frame.pixels[i] =
            PixelYc{int16_t(seed * 101 + 37 * i), int16_t(int(i % 11) * 20 - 100), int16_t(seed - int(i))};
}

// Gives what the invert filter should leave. Call it before the chain runs, since it reads the
// frame's present pixels.
std::vector<PixelYc> Inverted(const HostFrame& frame) {
    return ModelInvertFilter(frame.pixels, frame.info.width, frame.info.height, frame.info.maxWidth);
}

class PairFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        pair = PairHost::Make({BuiltinKind::Invert});
        native_system::ResetRecords();
        folder = MakeTemporaryFolder("faults");
        ASSERT_FALSE(folder.empty());
        picturePath = folder + "/gradient.bmp";
        ASSERT_TRUE(WriteBytes(picturePath, MakeBmp(Gradient8x8())));
        SetHostedSlot(0, "gradient.bmp", picturePath);
        // This second file is never written. The slot is set after the start, when missing files
        // are dropped, so its name should last until the exit saves it.
        SetHostedSlot(5, "other.bmp", folder + "/other.bmp");
        SetRegion(1, 1, 4, 2);
    }
    // Memory is allowed again first, because a failed assertion can leave a refusal in force. The
    // host goes before the library states its filters work on.
    void TearDown() override {
        native_system::AllowAllMemory();
        pair.host.reset();
        ResetStartLibrary();
        ResetApplyLibrary();
    }
    // Three tracks are set silently and the last one runs the update, so the library sees the new
    // region as one change instead of passing through mixed sizes.
    void SetRegion(int32_t x, int32_t y, int32_t width, int32_t height) {
        pair.host->SetTrack(pair.start, kTrackX, x, false);
        pair.host->SetTrack(pair.start, kTrackY, y, false);
        pair.host->SetTrack(pair.start, kTrackWidth, width, false);
        pair.host->SetTrack(pair.start, kTrackHeight, height);
    }
    int32_t Check(int index) const { return pair.start->checkValues[size_t(index)]; }
    // One frame through start, invert, apply; true when the pair's rectangle took effect.
    bool RectangleTakesEffect(int32_t width, int32_t height, int seed) {
        // Both possible results are worked out from the untouched frame before the chain
        // overwrites it: the saved pixels are the input, the filtered ones its inversion.
        HostFrame frame(width, height, width, height);
        FillFrame(frame, seed);
        const std::vector<PixelYc> saved = frame.pixels, filtered = Inverted(frame);
        pair.host->RunChain(frame);
        ModelRegion region;
        // Must match the region the fixture sets, 1, 1, 4, 2. After another SetRegion the
        // rectangle would count as not applied.
        region.x = 1, region.y = 1, region.width = 4, region.height = 2;
        region.keepInside = Check(kCheckInsideOnly) != 0;
        const bool applied = SamePixels(frame.pixels, ModelApply(saved, filtered, width, height, width, region));
        // A false result is acceptable just when the frame equals the plain inversion; a partly
        // restored frame fails here.
        EXPECT_TRUE(applied || SamePixels(frame.pixels, filtered)) << "neither applied nor left alone";
        return applied;
    }
    // Exits the filters, then reads the store, which outlives ExitAll because the host is still
    // there. The zero counts show that a refused reservation left no block behind.
    void ExpectSlotsSavedAtExit() {
        pair.host->ExitAll();
        std::string name, path;
        EXPECT_TRUE(pair.start->store->Load("BmpFileName0", &name) && name == "gradient.bmp");
        EXPECT_TRUE(pair.start->store->Load("BmpFilePath0", &path) && path == picturePath);
        EXPECT_TRUE(pair.start->store->Load("BmpFileName5", &name) && name == "other.bmp");
        EXPECT_EQ(native_system::LiveBlocks(kNativeSharedMemory), 0u);
        EXPECT_EQ(native_system::LiveBlocks(kNativeTemporaryMemory), 0u);
    }

    PairHost pair;
    std::string folder, picturePath;
};

// No snapshot: frames pass untouched, and only a need larger than the refused one reserves again.
TEST_F(PairFaultTest, RefusedSnapshotLeavesFramesAloneUntilALargerFrame) {
    // A limit of 0 refuses shared memory of whatever size.
    native_system::RefuseMemory(kNativeSharedMemory, 0);
    EXPECT_FALSE(RectangleTakesEffect(6, 4, 1));
    // The capacity records the refused need, 6 * 4 = 24 pixels, although no buffer exists. This is
    // what keeps later frames of the same need from trying again.
    EXPECT_EQ(StartLibrary.Range.SnapshotCapacity(), 24);
    native_system::AllowAllMemory();
    EXPECT_FALSE(RectangleTakesEffect(6, 4, 2)) << "the same need does not reserve again";
    // 4 * 6 is again 24, and the need is a pixel count, so the new shape makes no difference. The
    // next frame needs 7 * 4 = 28, exceeds the record and reserves.
    EXPECT_FALSE(RectangleTakesEffect(4, 6, 3)) << "nor does the same count in another shape";
    EXPECT_TRUE(RectangleTakesEffect(7, 4, 4));
    EXPECT_EQ(StartLibrary.Range.SnapshotCapacity(), 28);
    ExpectSlotsSavedAtExit();
}

// No MaskBuffer or no working rows: mask mode ends, the slots stay, and the next need reserves.
TEST_F(PairFaultTest, RefusedMaskMemoryEndsMaskModeLosesNothingAndReservesNextTime) {
    const struct {
        const char* name;
        int kind;
        // Sizes from this one up are refused. The MaskBuffer needs 4 * 2 pixels of 6 bytes, which
        // is 48. The 384 lies between the 246 bytes of the file and the working rows of over 1
        // KiB, so the file still loads and the build itself fails.
        long long refusedFrom;
    } cases[] = {
        {"MaskBuffer", kNativeSharedMemory, 4 * 2 * 6},
        {"working rows", kNativeTemporaryMemory, 384},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(RectangleTakesEffect(8, 5, 1)) << c.name;  // a snapshot exists before the refusal
        // The refusal covers just the one update that tries to build the mask.
        native_system::RefuseMemory(c.kind, c.refusedFrom);
        pair.host->SetCheck(pair.start, kCheckBitmap, 1);
        native_system::AllowAllMemory();
        EXPECT_EQ(Check(kCheckBitmap), 0) << c.name;
        EXPECT_STREQ(pair.start->record.checkNames[kCheckInsideOnly], start_texts::kCheckInsideOnly) << c.name;
        EXPECT_STREQ(pair.start->record.checkNames[kCheckBitmap], start_texts::kCheckBitmap) << c.name;
        EXPECT_EQ(StartLibrary.Range.Block().mask, nullptr) << c.name;
        // Unlike the snapshot's capacity, this one falls back to -1 after a refusal. That is below
        // every possible need, so ticking the box again reserves even for the same 4 x 2 mask.
        EXPECT_EQ(StartLibrary.Range.MaskCapacity(), -1) << c.name;
        EXPECT_EQ(StartLibrary.BitmapSlots.fileNames[0], "gradient.bmp") << c.name;
        EXPECT_EQ(StartLibrary.BitmapSlots.filePaths[0], picturePath) << c.name;
        EXPECT_TRUE(RectangleTakesEffect(8, 5, 2)) << c.name << ": the rectangle again";

        pair.host->SetCheck(pair.start, kCheckBitmap, 1);
        EXPECT_EQ(Check(kCheckBitmap), 1) << c.name;
        EXPECT_NE(StartLibrary.Range.Block().mask, nullptr) << c.name;
        EXPECT_EQ(StartLibrary.Range.MaskCapacity(), 8) << c.name;
        // The need grows from 4 * 2 = 8 to 6 * 2 = 12 pixels, past the present capacity.
        pair.host->SetTrack(pair.start, kTrackWidth, 6);
        EXPECT_NE(StartLibrary.Range.Block().mask, nullptr) << c.name;
        EXPECT_EQ(StartLibrary.Range.MaskCapacity(), 12) << c.name << ": a larger mask reserves again";
        // Back to the rectangle the next round starts from, since RectangleTakesEffect expects a
        // width of 4.
        pair.host->SetCheck(pair.start, kCheckBitmap, 0);
        SetRegion(1, 1, 4, 2);
    }
    ExpectSlotsSavedAtExit();
}

class SettingsFaultTest : public StartFilterFixture {};

// Values at and past the store's 4095 bytes: our host cuts them, the slot label is cut
// to its 1024 bytes, check box 2 carries the whole name, and nothing overflows.
TEST_F(SettingsFaultTest, LongStoredNamesAndPathsAreCutAndNothingOverflows) {
    // One valid white pixel is enough: the slots need a file that loads, or the start would drop
    // them and their names with them.
    const std::string file = WriteBmp("m.bmp", Picture(8, 1, {{0}}, {0xFFFFFF}));
    // One byte below the limit, at it, one past it and far past it.
    const size_t lengths[] = {4094, 4095, 4096, 10000};
    for (size_t i = 0; i < 4; ++i) {
        // A different letter per slot, so a name read from the wrong slot shows. The values must
        // be stored before InitFilter, which reads them.
        Store("BmpFileName" + std::to_string(i + 1), std::string(lengths[i], char('a' + i)));
        Store("BmpFilePath" + std::to_string(i + 1), file);
    }
    Store("BmpFileName9", "long-path.bmp");
    Store("BmpFilePath9", folder + "/" + std::string(6000, 'p'));
    host->InitFilter(start);

    for (size_t i = 0; i < 4; ++i) {
        const int32_t slot = int32_t(i + 1);
        // 4094 and 4095 stay as they are; 4096 and 10000 both become 4095.
        const std::string expectedName(std::min<size_t>(lengths[i], 4095), char('a' + i));
        EXPECT_EQ(SlotName(StartLibrary.BitmapSlots, slot), expectedName) << lengths[i];
        host->SetTrack(start, kTrackSlot, slot, false);
        host->SetCheck(start, kCheckBitmap, 1);
        EXPECT_EQ(Check(kCheckBitmap), 1) << lengths[i];
        EXPECT_EQ(CheckName(kCheckBitmap), expectedName) << lengths[i];
        const std::string label = std::to_string(slot) + ":" + expectedName;
        // One byte of the label is kept for the terminator. In a 1024-byte label, the two
        // characters of "1:" leave room for 1021 of the name.
        EXPECT_EQ(Label(), label.substr(0, kSlotLabelSize - 1)) << lengths[i];
        // Leaves mask mode so that the next slot is loaded and named from a fresh start.
        host->SetCheck(start, kCheckBitmap, 0);
    }
    // A path cut to 4095 bytes names nothing: the slot is dropped at the start.
    EXPECT_EQ(SlotName(StartLibrary.BitmapSlots, 9), "");
    EXPECT_EQ(SlotPath(StartLibrary.BitmapSlots, 9), "");

    host->ExitAll();
    std::string saved;
    ASSERT_TRUE(start->store->Load("BmpFileName4", &saved));
    EXPECT_EQ(saved, std::string(4095, 'd'));
    // The dropped slot is written back as an empty value, so the load succeeds and the unusable
    // path is gone from the store.
    ASSERT_TRUE(start->store->Load("BmpFilePath9", &saved));
    EXPECT_EQ(saved, "");
}

// The file goes away between InitFilter and UpdateSettings: the load fails silently and
// mask mode ends; once held, the bytes in memory still serve a rebuild.
TEST_F(SettingsFaultTest, ASlotsFileDeletedAfterTheStart) {
    // Both files must exist when InitFilter runs, since a slot whose file is missing is dropped
    // there.
    const std::string first = WriteBmp("first.bmp", Gradient8x8());
    const std::string second = WriteBmp("second.bmp", Gradient8x8());
    Store("BmpFileName0", "first.bmp");
    Store("BmpFilePath0", first);
    Store("BmpFileName1", "second.bmp");
    Store("BmpFilePath1", second);
    host->InitFilter(start);
    host->SetTrack(start, kTrackWidth, 3, false);
    host->SetTrack(start, kTrackHeight, 3, false);

    // The start checked the file but did not keep its bytes, so ticking the box is the first time
    // the picture has to be loaded.
    ASSERT_EQ(std::remove(first.c_str()), 0);
    host->SetCheck(start, kCheckBitmap, 1);
    EXPECT_EQ(Check(kCheckBitmap), 0);
    EXPECT_EQ(CheckName(kCheckBitmap), start_texts::kCheckBitmap);
    EXPECT_EQ(StartLibrary.Range.Block().mask, nullptr);
    // A failed load leaves no bitmap held, so nothing stale can serve a later build.
    EXPECT_EQ(StartLibrary.HeldBitmap.get(), nullptr);
    EXPECT_TRUE(native_system::MessagesShown().empty());
    EXPECT_EQ(SlotPath(StartLibrary.BitmapSlots, 0), first) << "the slot keeps its file until the next start";

    host->SetTrack(start, kTrackSlot, 1, false);
    host->SetCheck(start, kCheckBitmap, 1);
    ASSERT_EQ(Check(kCheckBitmap), 1);
    // By now the second picture is in memory. The wider mask asked for next has to be scaled from
    // those bytes, because the path no longer leads to a file.
    ASSERT_EQ(std::remove(second.c_str()), 0);
    host->SetTrack(start, kTrackWidth, 5);
    EXPECT_EQ(Check(kCheckBitmap), 1);
    EXPECT_NE(StartLibrary.Range.Block().mask, nullptr);
    // In mask mode right is the mask's width, so 5 shows that the mask was rebuilt and not just
    // kept at 3.
    EXPECT_EQ(StartLibrary.Range.Block().right, 5);
}

// The apply filter listed before the start filter: each frame gets the previous
// frame's snapshot, whatever the sizes of the two.
enum class ApplyKind { InsideRestore, OutsideRestore, WhiteKept, WhiteRestored };

// Describes two frames run in a row. The max sizes are those of the buffer, and the row stride is
// maxWidth; the plain sizes are the visible part.
struct OrderCase {
    std::string name;
    ApplyKind kind;
    int32_t width, height, maxWidth, maxHeight;        // the first frame
    int32_t nextWidth, nextHeight, nextMaxWidth, nextMaxHeight;  // the second
};

class ApplyBeforeStartTest : public ::testing::TestWithParam<OrderCase> {
protected:
    // The library states are global and are cleared before the filters are added. The apply filter
    // is added first, which puts it ahead of the start filter in the chain. No invert filter is
    // added, so it receives the input frame itself.
    void SetUp() override {
        ResetStartLibrary();
        ResetApplyLibrary();
        native_system::AllowAllMemory();
        host = std::make_unique<Host>();
        apply = host->AddFilter(*ApplyFilterTable(), "apply");
        start = host->AddFilter(*StartFilterTable(), "start");
        host->InitAll();
        folder = MakeTemporaryFolder("apply-first");
    }
    void TearDown() override {
        host.reset();
        ResetStartLibrary();
        ResetApplyLibrary();
    }
    std::unique_ptr<Host> host;
    HostedFilter* apply = nullptr;
    HostedFilter* start = nullptr;
    std::string folder;
};

TEST_P(ApplyBeforeStartTest, UsesThePreviousSnapshotWithinItsBounds) {
    const OrderCase& c = GetParam();
    const bool mask = c.kind == ApplyKind::WhiteKept || c.kind == ApplyKind::WhiteRestored;
    const bool keepInside = c.kind == ApplyKind::OutsideRestore || c.kind == ApplyKind::WhiteKept;
    const ModelRegion rectangle{1, 1, 6, 5, keepInside, nullptr};
    const BmpPicture picture = Gradient8x8();
    // The 8 x 8 picture scaled to the region's 6 x 5, as the library should build it.
    const std::vector<PixelYc> maskModel = ModelScaledMask(ModelDecodedPicture(picture), 8, 8, 6, 5);
    // The slot takes its path before the file exists; the file is written next, ahead of the
    // update that loads it.
    SetHostedSlot(0, "gradient.bmp", folder + "/gradient.bmp");
    ASSERT_TRUE(WriteBytes(StartLibrary.BitmapSlots.filePaths[0], MakeBmp(picture)));
    host->SetCheck(start, kCheckInsideOnly, keepInside ? 1 : 0, false);
    host->SetTrack(start, kTrackX, 1, false);
    host->SetTrack(start, kTrackY, 1, false);
    host->SetTrack(start, kTrackWidth, 6, false);
    host->SetTrack(start, kTrackHeight, 5, false);
    // The one call here that runs the update, so it must follow the silent changes above.
    host->SetCheck(start, kCheckBitmap, mask ? 1 : 0);
    // If the mask had failed to build, the filter would restore a rectangle and the mask cases
    // would test the wrong thing.
    ASSERT_EQ(start->checkValues[kCheckBitmap], mask ? 1 : 0);

    // The first frame finds no snapshot: untouched, then saved by the start filter.
    HostFrame first(c.width, c.height, c.maxWidth, c.maxHeight);
    FillFrame(first, 1);
    // Kept because the chain works on the frame in place.
    const std::vector<PixelYc> firstInput = first.pixels;
    host->RunChain(first);
    EXPECT_TRUE(SamePixels(first.pixels, firstInput));

    HostFrame next(c.nextWidth, c.nextHeight, c.nextMaxWidth, c.nextMaxHeight);
    FillFrame(next, 2);
    const std::vector<PixelYc> input = next.pixels;
    host->RunChain(next);

    // The saved pixels laid out at this frame's stride, where the snapshot has them.
    std::vector<PixelYc> saved = input;
    // The limits are the first frame's buffer sizes, not its visible ones, because the snapshot
    // also holds the spare columns. With a 4 x 3 frame in a 5 x 3 buffer, column 4 counts as saved
    // and column 5 does not.
    auto inSnapshot = [&](int32_t r, int32_t col) { return r < c.maxHeight && col < c.maxWidth; };
    for (int32_t r = 0; r < c.nextMaxHeight; ++r)
        for (int32_t col = 0; col < c.nextMaxWidth; ++col)
            if (inSnapshot(r, col)) saved[size_t(r) * c.nextMaxWidth + col] = first.At(r, col);
    ModelRegion region = rectangle;
    if (mask) region.mask = &maskModel;
    std::vector<PixelYc> expected = ModelApply(saved, input, c.nextWidth, c.nextHeight, c.nextMaxWidth, region);
    // Pixels the snapshot has no counterpart for keep the frame's value.
    for (int32_t r = 0; r < c.nextHeight; ++r)
        for (int32_t col = 0; col < c.nextWidth; ++col)
            if (!inSnapshot(r, col)) {
                const size_t i = size_t(r) * c.nextMaxWidth + col;
                // Sets the input outright, so the expectation does not depend on how the model
                // rounds a blend of a pixel with itself.
                expected[i] = input[i];
            }
    // Without this check, a filter that did nothing would pass whenever the expected frame equals
    // the input.
    ASSERT_FALSE(SamePixels(expected, input)) << "the case puts nothing back";
    EXPECT_TRUE(SamePixels(next.pixels, expected));
}

std::vector<OrderCase> OrderCases() {
    const std::pair<const char*, ApplyKind> kinds[] = {{"inside", ApplyKind::InsideRestore},
                                                       {"outside", ApplyKind::OutsideRestore},
                                                       {"white_kept", ApplyKind::WhiteKept},
                                                       {"white_restored", ApplyKind::WhiteRestored}};
    std::vector<OrderCase> cases;
    for (const auto& [name, kind] : kinds) {
        // The names become test names, which may hold letters, digits and underscores.
        const std::string prefix = std::string(name) + "_";
        // Each row gives the first frame's width, height, maxWidth and maxHeight, then the
        // second's. Growing leaves rows and columns without saved pixels, growing taller at one
        // stride leaves just rows, and shrinking reads a snapshot whose stride is larger than the
        // frame's.
        cases.push_back({prefix + "grows", kind, 4, 3, 5, 3, 9, 7, 10, 8});
        cases.push_back({prefix + "grows_taller_only", kind, 9, 3, 9, 3, 9, 8, 9, 8});
        cases.push_back({prefix + "same_size", kind, 8, 6, 8, 6, 8, 6, 8, 6});
        cases.push_back({prefix + "shrinks", kind, 9, 7, 10, 8, 4, 3, 5, 3});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sizes, ApplyBeforeStartTest, ::testing::ValuesIn(OrderCases()),
                         [](const auto& info) { return info.param.name; });
}  // namespace
