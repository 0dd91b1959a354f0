// UpdateSettings in mask mode: the held file, the mask built only when due, the
// check-box names following the mode, and every way of falling back to the rectangle.
#include "start/start_settings.h"

#include <gtest/gtest.h>

#include "pair/start_controls.h"
#include "start/bitmap/bitmap_file.h"
#include "start/start_texts.h"
#include "testhost/emulator/colour_conversion.h"
#include "tests/support/start_filter_fixture.h"

namespace {
using namespace start_controls;

int gConversions = 0;
int32_t HOST_CALL CountingRgbToYc(PixelYc* destination, const PixelRgb* source, int32_t count) {
    ++gConversions;
    for (int32_t i = 0; i < count; ++i) destination[i] = RgbToYc(source[i]);
    return count;
}

const uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

class MaskBuilderTest : public StartFilterFixture {
protected:
    void SetUp() override {
        StartFilterFixture::SetUp();
        host->Services().convertRgbToYc = CountingRgbToYc;
        gConversions = 0;
        host->InitFilter(start);
        // 2 x 2, 1 bit: white top left, black elsewhere.
        checker = WriteBmp("checker.bmp", Picture(1, 2, {{1, 0}, {0, 0}}, {kBlack, kWhite}));
    }
    void SetRegion(int32_t x, int32_t y, int32_t width, int32_t height) {
        host->SetTrack(start, kTrackX, x, false);
        host->SetTrack(start, kTrackY, y, false);
        host->SetTrack(start, kTrackWidth, width, false);
        host->SetTrack(start, kTrackHeight, height, false);
    }
    // Tick check box 2 and let UpdateSettings run.
    void EnterMaskMode() { host->SetCheck(start, kCheckBitmap, 1); }
    std::vector<int16_t> MaskWeights() const {
        std::vector<int16_t> weights;
        if (!StartLibrary.Range.Block().mask) return weights;
        for (int32_t i = 0; i < StartLibrary.Range.Block().right * StartLibrary.Range.Block().bottom; ++i)
            weights.push_back(StartLibrary.Range.Block().mask[i].y);
        return weights;
    }
    void ExpectRectangleMode(const char* why) const {
        EXPECT_EQ(Check(kCheckBitmap), 0) << why;
        EXPECT_EQ(CheckName(kCheckInsideOnly), start_texts::kCheckInsideOnly) << why;
        EXPECT_EQ(CheckName(kCheckBitmap), start_texts::kCheckBitmap) << why;
        // The very texts the table holds at load, not copies of them.
        EXPECT_EQ(static_cast<const void*>(start->record.checkNames[kCheckInsideOnly]),
                  static_cast<const void*>(start_texts::kCheckInsideOnly)) << why;
        EXPECT_EQ(static_cast<const void*>(start->record.checkNames[kCheckBitmap]),
                  static_cast<const void*>(start_texts::kCheckBitmap))
            << why;
        EXPECT_EQ(StartLibrary.Range.Block().mask, nullptr) << why;
        EXPECT_EQ(StartLibrary.HeldBitmap.get(), nullptr) << why;
        EXPECT_EQ(StartLibrary.Range.Block().right, start->trackValues[kTrackX] + start->trackValues[kTrackWidth]) << why;
        EXPECT_EQ(StartLibrary.Range.Block().bottom, start->trackValues[kTrackY] + start->trackValues[kTrackHeight])
            << why;
    }
    std::string checker;
};

TEST_F(MaskBuilderTest, BuildsTheScaledMaskTopRowFirstAndRenamesTheCheckBoxes) {
    SetSlot(0, "checker.bmp", checker);
    SetRegion(3, 5, 4, 2);
    const int redrawsBefore = start->redrawCount;
    EnterMaskMode();
    EXPECT_EQ(Check(kCheckBitmap), 1);
    EXPECT_EQ(CheckName(kCheckInsideOnly), start_texts::kCheckWhiteOnly);
    EXPECT_EQ(CheckName(kCheckBitmap), "checker.bmp");
    EXPECT_EQ(start->record.checkNames[kCheckBitmap], StartLibrary.BitmapCheckLabel);
    EXPECT_EQ(start->redrawCount, redrawsBefore + 1);
    EXPECT_EQ(StartLibrary.Range.Block().left, 3);
    EXPECT_EQ(StartLibrary.Range.Block().top, 5);
    EXPECT_EQ(StartLibrary.Range.Block().right, 4);
    EXPECT_EQ(StartLibrary.Range.Block().bottom, 2);
    // The file's last row is the picture's top: mask row 0 is white, black, each column doubled.
    EXPECT_EQ(MaskWeights(), (std::vector<int16_t>{4096, 4096, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(StartLibrary.Range.Block().mask[1].cb, RgbToYc(PixelRgb{255, 255, 255}).cb);
    EXPECT_EQ(native_system::LiveBlocks(kNativeTemporaryMemory), 1u);  // the held file; the image is freed
    EXPECT_EQ(gConversions, 2);                                        // one call per colour the pixels use

    // A change of size alone rebuilds the same picture from the held bytes.
    BitmapFile* held = StartLibrary.HeldBitmap.get();
    host->SetTrack(start, kTrackWidth, 2);
    EXPECT_EQ(StartLibrary.HeldBitmap.get(), held);
    EXPECT_EQ(MaskWeights(), (std::vector<int16_t>{4096, 0, 0, 0}));

    // Moving the region builds nothing.
    gConversions = 0;
    PixelYc* mask = StartLibrary.Range.Block().mask;
    host->SetTrack(start, kTrackX, 9);
    host->SetTrack(start, kTrackY, 7);
    host->SetCheck(start, kCheckInsideOnly, 0);
    host->SetCheck(start, kCheckPreview, 1);
    EXPECT_EQ(gConversions, 0);
    EXPECT_EQ(StartLibrary.Range.Block().mask, mask);
    EXPECT_EQ(StartLibrary.Range.Block().right, 2);

    // Leaving mask mode restores the rectangle.
    host->SetCheck(start, kCheckBitmap, 0);
    ExpectRectangleMode("check box 2 off");
    EXPECT_EQ(StartLibrary.Range.Block().left, 9);
}

TEST_F(MaskBuilderTest, AWholeRowOf24BitsIsOneConversion) {
    SetSlot(0, "wide.bmp",
            WriteBmp("wide.bmp", Picture(24, 5, {{kWhite, kBlack, kWhite, kBlack, kWhite}, {0, 0, 0, 0, 0}})));
    SetRegion(0, 0, 5, 2);
    EnterMaskMode();
    EXPECT_EQ(gConversions, 2);
    EXPECT_EQ(MaskWeights(), (std::vector<int16_t>{4096, 0, 4096, 0, 4096, 0, 0, 0, 0, 0}));
}

TEST_F(MaskBuilderTest, ModeSwitchEdgeCases) {
    // Check box 2 ticked while the slot is empty: off at once, the names unchanged.
    EnterMaskMode();
    ExpectRectangleMode("empty slot");

    // W = H = 0: loaded and renamed, but nothing built.
    SetSlot(0, "checker.bmp", checker);
    EnterMaskMode();
    EXPECT_EQ(Check(kCheckBitmap), 1);
    EXPECT_NE(StartLibrary.HeldBitmap.get(), nullptr);
    EXPECT_EQ(CheckName(kCheckBitmap), "checker.bmp");
    EXPECT_EQ(StartLibrary.Range.Block().mask, nullptr);
    EXPECT_EQ(gConversions, 0);
    // W alone: a build of 0 pixels gets no memory, and mask mode ends.
    host->SetTrack(start, kTrackWidth, 6);
    ExpectRectangleMode("W alone after W = H = 0");

    // With a MaskBuffer from an earlier build, a W of 0 builds an empty mask and mask mode stays.
    SetRegion(0, 0, 2, 2);
    EnterMaskMode();
    ASSERT_NE(StartLibrary.Range.Block().mask, nullptr);
    host->SetTrack(start, kTrackWidth, 0);
    EXPECT_EQ(Check(kCheckBitmap), 1);
    EXPECT_NE(StartLibrary.Range.Block().mask, nullptr);
    EXPECT_EQ(StartLibrary.Range.Block().right, 0);
    EXPECT_EQ(StartLibrary.Range.Block().bottom, 2);
}

// A name emptied while its path stayed (the store's numbered name of slot 0 without its path, after
// the older pair): mask mode is refused, but the path is read first, as for a named slot.
TEST_F(MaskBuilderTest, AnEmptiedNameWithItsPathLeftStillReadsTheFile) {
    const std::string notBitmap = WriteFile("text.bmp", std::vector<uint8_t>(60, 'x'));
    SetRegion(0, 0, 2, 2);
    struct Case {
        const char* name;
        std::string path;
        size_t messages;
    };
    const Case cases[] = {
        {"a file that is no BMP shows its box", notBitmap, 1},
        {"a BMP is read and let go", checker, 0},
    };
    for (const Case& c : cases) {
        native_system::ResetRecords();
        SetSlot(0, "", c.path);
        const size_t readsBefore = native_system::AllocationCount(kNativeTemporaryMemory);
        EnterMaskMode();
        EXPECT_GT(native_system::AllocationCount(kNativeTemporaryMemory), readsBefore) << c.name << ": the file read";
        EXPECT_EQ(native_system::MessagesShown().size(), c.messages) << c.name;
        ExpectRectangleMode(c.name);
        EXPECT_EQ(native_system::LiveBlocks(kNativeTemporaryMemory), 0u) << c.name;
    }

    // The held file's own path under an emptied name: nothing to read again, and the file is dropped.
    SetSlot(1, "checker.bmp", checker);
    SetSlot(0, "", checker);
    host->SetTrack(start, kTrackSlot, 1, false);
    EnterMaskMode();
    ASSERT_NE(StartLibrary.HeldBitmap.get(), nullptr);
    const size_t readsBefore = native_system::AllocationCount(kNativeTemporaryMemory);
    host->SetTrack(start, kTrackSlot, 0);
    EXPECT_EQ(native_system::AllocationCount(kNativeTemporaryMemory), readsBefore);
    ExpectRectangleMode("the held file under an emptied name");
}

TEST_F(MaskBuilderTest, SlotsThatShareAPathKeepTheHeldFile) {
    SetSlot(3, "a.bmp", checker);
    SetSlot(4, "b.bmp", checker);
    SetRegion(0, 0, 2, 2);
    host->SetTrack(start, kTrackSlot, 3, false);
    EnterMaskMode();
    BitmapFile* held = StartLibrary.HeldBitmap.get();
    ASSERT_NE(held, nullptr);
    gConversions = 0;
    host->SetTrack(start, kTrackSlot, 4);
    EXPECT_EQ(StartLibrary.HeldBitmap.get(), held);
    EXPECT_EQ(gConversions, 0);
    EXPECT_EQ(CheckName(kCheckBitmap), "b.bmp");
    host->SetTrack(start, kTrackWidth, 4);  // unless the size changed
    EXPECT_EQ(gConversions, 2);

    // A path that differs only in case is another file.
    const std::string upper = WriteBmp("CHECKER.bmp", Picture(1, 2, {{0, 1}, {0, 0}}, {kBlack, kWhite}));
    SetSlot(4, "b.bmp", upper);
    host->UpdateSettings(start);
    EXPECT_NE(StartLibrary.HeldBitmap->path, checker);
    EXPECT_EQ(StartLibrary.HeldBitmap->path, upper);
}

TEST_F(MaskBuilderTest, ANameWithAnEmptyPathKeepsMaskModeAndTheOldMask) {
    SetSlot(0, "checker.bmp", checker);
    SetSlot(1, "lost.bmp", "");
    SetRegion(0, 0, 2, 2);
    EnterMaskMode();
    PixelYc* mask = StartLibrary.Range.Block().mask;
    ASSERT_NE(mask, nullptr);
    host->SetTrack(start, kTrackSlot, 1);
    EXPECT_EQ(Check(kCheckBitmap), 1);
    EXPECT_EQ(CheckName(kCheckInsideOnly), start_texts::kCheckWhiteOnly);
    EXPECT_EQ(CheckName(kCheckBitmap), "lost.bmp");
    EXPECT_EQ(StartLibrary.HeldBitmap.get(), nullptr);
    EXPECT_EQ(StartLibrary.Range.Block().mask, mask);
    EXPECT_EQ(StartLibrary.Range.Block().right, 2);
    EXPECT_EQ(StartLibrary.Range.Block().bottom, 2);
}

TEST_F(MaskBuilderTest, AFilePickedInMaskModeTakesEffectAtTheNextUpdate) {
    SetSlot(0, "checker.bmp", checker);
    SetRegion(0, 0, 2, 2);
    EnterMaskMode();
    const std::vector<int16_t> before = MaskWeights();
    const std::string white = WriteBmp("white.bmp", Picture(8, 1, {{0}}, {kWhite}));
    native_system::QueueFileDialogAnswer({true, "white.bmp", white});
    PressSelectButton();
    EXPECT_EQ(SlotPath(StartLibrary.BitmapSlots, 0), white);
    EXPECT_EQ(Label(), "0:white.bmp");
    EXPECT_EQ(MaskWeights(), before);
    EXPECT_EQ(CheckName(kCheckBitmap), "checker.bmp");
    host->UpdateSettings(start);
    EXPECT_EQ(CheckName(kCheckBitmap), "white.bmp");
    EXPECT_EQ(MaskWeights(), (std::vector<int16_t>{4096, 4096, 4096, 4096}));
}

TEST_F(MaskBuilderTest, TheCheckBoxLabelIsACopyOfTheName) {
    SetSlot(0, "checker.bmp", checker);
    EnterMaskMode();
    StartLibrary.BitmapSlots.fileNames[0] = "renamed.bmp";
    EXPECT_EQ(CheckName(kCheckBitmap), "checker.bmp");
    StartLibrary.BitmapSlots.fileNames[0] = std::string(5000, 'n');  // longer than the label: cut to it
    host->UpdateSettings(start);
    EXPECT_EQ(CheckName(kCheckBitmap), std::string(4095, 'n'));
}

TEST_F(MaskBuilderTest, FailuresEndMaskMode) {
    const std::string notBitmap = WriteFile("text.bmp", std::vector<uint8_t>(60, 'x'));
    // 1 bit, 16 x 16 into 8 x 8: the build's working rows (over 2 KiB) are larger than the file (126 bytes).
    const std::string sixteen = WriteBmp(
        "sixteen.bmp",
        Picture(1, 16, std::vector<std::vector<uint32_t>>(16, std::vector<uint32_t>(16, 0)), {kBlack, kWhite}));
    SetRegion(1, 1, 8, 8);
    struct Case {
        const char* name;
        std::string path;
        int refusedKind;
        long long refusedFrom;
        size_t messages;
    };
    const Case cases[] = {
        {"missing file", folder + "/missing.bmp", kNativeSharedMemory, -1, 0},
        {"not a bitmap", notBitmap, kNativeSharedMemory, -1, 1},
        {"no MaskBuffer", checker, kNativeSharedMemory, 0, 0},
        {"no working rows", sixteen, kNativeTemporaryMemory, 1024, 0},
    };
    for (const Case& c : cases) {
        native_system::ResetRecords();
        native_system::AllowAllMemory();
        SetSlot(0, "picture.bmp", c.path);
        native_system::RefuseMemory(c.refusedKind, c.refusedFrom);
        EnterMaskMode();
        ExpectRectangleMode(c.name);
        EXPECT_EQ(native_system::MessagesShown().size(), c.messages) << c.name;
    }
    native_system::AllowAllMemory();
    EXPECT_EQ(native_system::LiveBlocks(kNativeTemporaryMemory), 0u);
}
// A held file whose path differs from the slot's is dropped before the slot's file is read, so the
// reader's peak is the larger of the two files, never both: the switch a user makes with track 4,
// and a file picked in the panel into the current slot.
TEST_F(MaskBuilderTest, TheHeldFileIsDroppedBeforeTheNextIsRead) {
    // Two files far larger than the build's working rows for a 2 x 2 mask.
    const std::vector<std::vector<uint32_t>> wide(64, std::vector<uint32_t>(2048, 1));
    const std::vector<uint8_t> firstFile = MakeBmp(Picture(8, 2048, wide, {kBlack, kWhite}));
    const std::vector<uint8_t> secondFile = MakeBmp(Picture(8, 2048, wide, {kWhite, kBlack}));
    const std::string first = WriteFile("first.bmp", firstFile), second = WriteFile("second.bmp", secondFile);
    const size_t firstBytes = firstFile.size(), secondBytes = secondFile.size();
    ASSERT_GT(firstBytes, 100000u);
    struct Case {
        const char* name;
        bool picked;  // through the panel into the current slot, else track 4 to the next slot
    };
    const Case cases[] = {{"track 4 moved to the next slot", false}, {"a file picked into the current slot", true}};
    for (const Case& c : cases) {
        SetSlot(0, "first.bmp", first);
        SetSlot(1, "second.bmp", second);
        host->SetTrack(start, kTrackSlot, 0, false);
        SetRegion(0, 0, 2, 2);
        EnterMaskMode();
        ASSERT_NE(StartLibrary.HeldBitmap, nullptr) << c.name;
        ASSERT_EQ(StartLibrary.HeldBitmap->path, first) << c.name;
        native_system::ResetPeakBytes(kNativeTemporaryMemory);
        if (c.picked) {
            native_system::QueueFileDialogAnswer({true, "second.bmp", second});
            PressSelectButton();
            host->UpdateSettings(start);
        } else {
            host->SetTrack(start, kTrackSlot, 1);
        }
        ASSERT_NE(StartLibrary.HeldBitmap, nullptr) << c.name;
        EXPECT_EQ(StartLibrary.HeldBitmap->path, second) << c.name;
        EXPECT_EQ(Check(kCheckBitmap), 1) << c.name;
        const size_t peak = native_system::PeakBytes(kNativeTemporaryMemory);
        EXPECT_GE(peak, secondBytes) << c.name;
        EXPECT_LT(peak, secondBytes + 4096) << c.name << ": " << firstBytes << " bytes held while the next was read";
        host->SetCheck(start, kCheckBitmap, 0);
    }
}

// A negative side, which only values past the tracks' bounds give, gives what 0 gives whatever the
// history: a new file, a file held with no mask built yet, or a mask from an earlier build.
TEST_F(MaskBuilderTest, NegativeSidesGiveWhatZeroGives) {
    struct Outcome {
        int32_t check, left, top, right, bottom;
        bool mask, held;
        bool operator==(const Outcome&) const = default;
    };
    enum class History { NewFile, HeldWithNoMask, EarlierMask };
    auto run = [&](History history, int32_t width, int32_t height) {
        TearDown();
        SetUp();
        SetSlot(0, "checker.bmp", checker);
        if (history == History::NewFile) {
            SetRegion(3, 4, width, height);
            EnterMaskMode();
        } else {
            SetRegion(3, 4, history == History::EarlierMask ? 2 : 0, history == History::EarlierMask ? 2 : 0);
            EnterMaskMode();
            EXPECT_EQ(StartLibrary.Range.Block().mask != nullptr, history == History::EarlierMask);
            host->SetTrack(start, kTrackWidth, width, false);
            host->SetTrack(start, kTrackHeight, height);
        }
        const RangeStateBlock& r = StartLibrary.Range.Block();
        return Outcome{Check(kCheckBitmap), r.left, r.top, r.right, r.bottom, r.mask != nullptr,
                       StartLibrary.HeldBitmap != nullptr};
    };
    struct Sides {
        int32_t width, height, zeroWidth, zeroHeight;
    };
    const Sides sides[] = {{-3, -4, 0, 0}, {-3, 4, 0, 4}, {5, -2, 5, 0}, {INT32_MIN, INT32_MIN, 0, 0}};
    for (History history : {History::NewFile, History::HeldWithNoMask, History::EarlierMask})
        for (const Sides& s : sides) {
            const Outcome negative = run(history, s.width, s.height);
            const Outcome zero = run(history, s.zeroWidth, s.zeroHeight);
            EXPECT_TRUE(negative == zero) << "history " << int(history) << ", " << s.width << " x " << s.height
                                          << ": check box 2 " << negative.check << " / " << zero.check << ", words "
                                          << negative.right << "," << negative.bottom << " / " << zero.right << ","
                                          << zero.bottom << ", mask " << negative.mask << " / " << zero.mask;
            if (history == History::EarlierMask) {
                EXPECT_EQ(negative.check, 1) << "an empty mask from the buffer there is";
                EXPECT_GE(negative.right, 0);
                EXPECT_GE(negative.bottom, 0);
            }
        }
}
}  // namespace
