// A frame's mode: check box 2 as the frame reads it, also before the UpdateSettings that follows
// a change of it, except that a frame stays in mask mode while a MaskBuffer exists. Every frame
// shows one whole region, also in mask mode while no MaskBuffer exists; ExitFilter returns the
// library to the mode it was loaded in.
#include <gtest/gtest.h>

#include "pair/start_controls.h"
#include "start/start_callbacks.h"
#include "start/start_library.h"
#include "start/start_texts.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/chain_cases.h"
#include "tests/support/range_model.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_host.h"

namespace {
using namespace start_controls;

constexpr int32_t kFrameWidth = 48, kFrameHeight = 32;

class HeldModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = MakeTemporaryFolder("held-mode");
        ASSERT_FALSE(folder.empty());
        pair = PairHost::Make({BuiltinKind::Invert});
    }
    void TearDown() override {
        if (pair.host) pair.host->ExitAll();
        ResetStartLibrary();
        ResetApplyLibrary();
    }
    // Each value set without UpdateSettings, then one UpdateSettings where notify says.
    void SetRegion(int32_t x, int32_t y, int32_t width, int32_t height, bool notify) {
        ::SetRegion(*pair.host, pair.start, x, y, width, height, false);
        if (notify) pair.host->UpdateSettings(pair.start);
    }
    void ExpectFrame(const ModelRegion& region, const char* why) {
        HostFrame frame(kFrameWidth, kFrameHeight, kFrameWidth + 3, kFrameHeight);
        FillUsualPixels(frame, 5);
        EXPECT_TRUE(ChainMatchesModel(*pair.host, frame, region)) << why;
    }
    static ModelRegion Rectangle(int32_t x, int32_t y, int32_t width, int32_t height) {
        ModelRegion region;
        region.x = x, region.y = y, region.width = width, region.height = height;
        return region;
    }
    void ExpectWords(int32_t left, int32_t top, int32_t right, int32_t bottom, const char* why) const {
        const RangeStateBlock& range = StartLibrary.Range.Block();
        EXPECT_EQ(range.left, left) << why;
        EXPECT_EQ(range.top, top) << why;
        EXPECT_EQ(range.right, right) << why;
        EXPECT_EQ(range.bottom, bottom) << why;
    }

    // The start filter's frame alone, preview on: true when it left every pixel as it was.
    bool PreviewDrawsNothing() {
        HostFrame frame(kFrameWidth, kFrameHeight, kFrameWidth + 3, kFrameHeight);
        FillUsualPixels(frame, 9);
        const std::vector<PixelYc> before = frame.pixels;
        pair.host->SetCheck(pair.start, kCheckPreview, 1, false);
        pair.host->ProcessFrame(pair.start, frame);
        pair.host->SetCheck(pair.start, kCheckPreview, 0, false);
        return SamePixels(frame.pixels, before);
    }
    // The same, true when it inverted exactly the outline of the rectangle.
    bool PreviewDrawsTheOutlineOf(const ModelRegion& region) {
        HostFrame frame(kFrameWidth, kFrameHeight, kFrameWidth + 3, kFrameHeight);
        FillUsualPixels(frame, 9);
        std::vector<PixelYc> expected = frame.pixels;
        for (int32_t r = 0; r < kFrameHeight; ++r)
            for (int32_t c = 0; c < kFrameWidth; ++c) {
                PixelYc& p = expected[size_t(r) * frame.info.maxWidth + c];
                if (ModelOnOutline(region, r, c)) p = ModelOutlineInvert(p);
            }
        pair.host->SetCheck(pair.start, kCheckPreview, 1, false);
        pair.host->ProcessFrame(pair.start, frame);
        pair.host->SetCheck(pair.start, kCheckPreview, 0, false);
        return SamePixels(frame.pixels, expected);
    }
    void HoldWhite(int32_t slot) {
        const std::string path = folder + "/white.bmp";
        ASSERT_TRUE(WriteBytes(path, MakeBmp(Picture(24, 2, {{0xFFFFFF, 0xFFFFFF}}))));
        SetHostedSlot(slot, "white.bmp", path);
    }

    std::string folder;
    PairHost pair;
};

// Check box 2 ticked with no MaskBuffer, and a frame before its UpdateSettings: mask mode, which
// without a MaskBuffer publishes no region word and draws nothing; words 5 to 8 keep the last
// whole region. At load that region is empty, so every pixel is put back (a host that starts
// with check box 2 on); after a rectangle it is that rectangle, also when the width moved too.
TEST_F(HeldModeTest, ATickNotYetUpdatedIsMaskModeWithoutAMaskBuffer) {
    HoldWhite(0);
    pair.host->SetCheck(pair.start, kCheckBitmap, 1, false);
    SetRegion(10, 8, 20, 12, false);
    ExpectFrame(Rectangle(0, 0, 0, 0), "ticked before the first UpdateSettings: every pixel put back");
    ExpectWords(0, 0, 0, 0, "no region word published");
    EXPECT_TRUE(PreviewDrawsNothing()) << "ticked before the first UpdateSettings";

    pair.host->SetCheck(pair.start, kCheckBitmap, 0, false);
    SetRegion(4, 3, 10, 6, true);
    pair.host->SetTrack(pair.start, kTrackX, 7, false);
    pair.host->SetTrack(pair.start, kTrackWidth, 12, false);
    pair.host->SetCheck(pair.start, kCheckBitmap, 1, false);
    ExpectFrame(Rectangle(4, 3, 10, 6), "ticked with the width moved, not yet updated: the last whole rectangle");
    ExpectWords(4, 3, 14, 9, "words 5 to 8 as the rectangle left them");
    EXPECT_TRUE(PreviewDrawsNothing()) << "ticked with the width moved";
    EXPECT_EQ(StartLibrary.Mode, RegionMode::Rectangle) << "UpdateSettings has not set mask mode yet";
    pair.host->UpdateSettings(pair.start);
    EXPECT_EQ(StartLibrary.Mode, RegionMode::Mask);
    ASSERT_NE(StartLibrary.Range.Block().mask, nullptr);
}

// Unticked from mask mode while no MaskBuffer exists (a file loaded at W = H = 0), a frame before
// the UpdateSettings is in rectangle mode: the rectangle, all four words of it, and its outline.
TEST_F(HeldModeTest, AnUntickNotYetUpdatedWithoutAMaskBufferIsRectangleMode) {
    HoldWhite(0);
    pair.host->SetCheck(pair.start, kCheckBitmap, 1);
    ASSERT_EQ(StartLibrary.Mode, RegionMode::Mask);
    ASSERT_EQ(StartLibrary.Range.Block().mask, nullptr);
    pair.host->SetCheck(pair.start, kCheckBitmap, 0, false);
    SetRegion(2, 2, 8, 6, false);
    ExpectFrame(Rectangle(2, 2, 8, 6), "unticked, not yet updated");
    ExpectWords(2, 2, 10, 8, "the rectangle, whole");
    EXPECT_TRUE(PreviewDrawsTheOutlineOf(Rectangle(2, 2, 8, 6)));
}

// With a MaskBuffer, unticking before the UpdateSettings leaves the frame in mask mode: words 7
// and 8 stay the mask's size, which the apply filter reads with the mask, and only the corner moves.
TEST_F(HeldModeTest, AnUntickNotYetUpdatedWithAMaskBufferMovesOnlyTheCorner) {
    const std::string path = folder + "/half.bmp";
    ASSERT_TRUE(WriteBytes(path, MakeBmp(Picture(24, 2, {{0xFFFFFF, 0x000000}}))));
    SetHostedSlot(0, "half.bmp", path);
    SetRegion(4, 3, 2, 1, false);
    pair.host->SetCheck(pair.start, kCheckBitmap, 1);
    ASSERT_NE(StartLibrary.Range.Block().mask, nullptr);
    const std::vector<PixelYc> mask(StartLibrary.Range.Block().mask, StartLibrary.Range.Block().mask + 2);
    pair.host->SetCheck(pair.start, kCheckBitmap, 0, false);
    pair.host->SetTrack(pair.start, kTrackX, 9, false);
    ModelRegion region = Rectangle(9, 3, 2, 1);
    region.mask = &mask;
    ExpectFrame(region, "the mask at the new corner");
    ExpectWords(9, 3, 2, 1, "the corner follows the frame; the size stays the mask's");
    HostFrame frame(kFrameWidth, kFrameHeight, kFrameWidth + 3, kFrameHeight);
    FillUsualPixels(frame, 9);
    const std::vector<PixelYc> expected = ModelMaskPreview(frame.pixels, kFrameWidth, kFrameHeight,
                                                           kFrameWidth + 3, region);
    pair.host->SetCheck(pair.start, kCheckPreview, 1, false);
    pair.host->ProcessFrame(pair.start, frame);
    EXPECT_TRUE(SamePixels(frame.pixels, expected)) << "the mask's preview, not an outline";
}

// After ExitFilter and a new InitFilter, a frame before UpdateSettings is in the mode the library
// was loaded in: with check box 2 off the current rectangle, not the old mask's corner and size.
TEST_F(HeldModeTest, ExitFilterReturnsTheLibraryToItsStateAtLoad) {
    HoldWhite(0);
    SetRegion(10, 8, 10, 4, false);
    pair.host->SetCheck(pair.start, kCheckBitmap, 1);
    ASSERT_NE(StartLibrary.Range.Block().mask, nullptr);
    pair.host->ExitAll();
    EXPECT_EQ(StartLibrary.Mode, RegionMode::Rectangle);
    EXPECT_EQ(StartLibrary.HeldBitmap, nullptr);
    ExpectWords(0, 0, 0, 0, "RangeState as at load");
    EXPECT_EQ(StartLibrary.Range.Block().maxWidth, 0);
    EXPECT_STREQ(StartFilterTable()->checkNames[kCheckInsideOnly], start_texts::kCheckInsideOnly);
    EXPECT_STREQ(StartFilterTable()->checkNames[kCheckBitmap], start_texts::kCheckBitmap);

    pair.host->InitAll();
    pair.host->SetCheck(pair.start, kCheckBitmap, 0, false);
    SetRegion(2, 2, 8, 6, false);
    ExpectFrame(Rectangle(2, 2, 8, 6), "after the restart, before UpdateSettings");
    ExpectWords(2, 2, 10, 8, "the rectangle of the tracks");
    pair.host->SetCheck(pair.start, kCheckBitmap, 1, false);
    ExpectFrame(Rectangle(2, 2, 8, 6), "ticked again: no region word, the last whole region");
    pair.host->UpdateSettings(pair.start);
    EXPECT_EQ(StartLibrary.Mode, RegionMode::Mask);
}

// A slot named without a path (a damaged store) and no mask built before: check box 2 stays on
// and the names change, nothing is loaded, and the frames keep the last whole rectangle instead
// of the new corner over the old rectangle's edges.
TEST_F(HeldModeTest, ANameWithoutAPathAndNoMaskKeepsTheLastWholeRectangle) {
    SetHostedSlot(0, "lost.bmp", "");
    SetRegion(4, 3, 10, 6, true);
    pair.host->SetCheck(pair.start, kCheckBitmap, 1);
    EXPECT_EQ(pair.start->checkValues[kCheckBitmap], 1);
    EXPECT_STREQ(pair.start->record.checkNames[kCheckInsideOnly], start_texts::kCheckWhiteOnly);
    EXPECT_STREQ(pair.start->record.checkNames[kCheckBitmap], "lost.bmp");
    EXPECT_EQ(StartLibrary.Mode, RegionMode::Mask);
    EXPECT_EQ(StartLibrary.Range.Block().mask, nullptr);
    EXPECT_EQ(StartLibrary.HeldBitmap, nullptr);

    SetRegion(20, 12, 3, 2, true);  // moved and resized: there is no mask to move or build
    ExpectFrame(Rectangle(4, 3, 10, 6), "the last whole rectangle");
    ExpectWords(4, 3, 14, 9, "words 5 to 8 as the rectangle left them");
    EXPECT_EQ(StartLibrary.Range.Block().maxWidth, kFrameWidth + 3) << "the frame's own words still follow it";

    pair.host->SetCheck(pair.start, kCheckBitmap, 0);
    EXPECT_EQ(StartLibrary.Mode, RegionMode::Rectangle);
    ExpectFrame(Rectangle(20, 12, 3, 2), "back in rectangle mode: the current rectangle");
}

// With a mask from an earlier build, the same slot keeps that mask, and frames move its corner.
TEST_F(HeldModeTest, ANameWithoutAPathKeepsAnEarlierMaskWhichFramesMove) {
    const std::string path = folder + "/half.bmp";
    // 2 x 1, 24 bits: white left, black right.
    ASSERT_TRUE(WriteBytes(path, MakeBmp(Picture(24, 2, {{0xFFFFFF, 0x000000}}))));
    SetHostedSlot(0, "half.bmp", path);
    SetHostedSlot(1, "lost.bmp", "");
    SetRegion(4, 3, 2, 1, false);
    pair.host->SetCheck(pair.start, kCheckBitmap, 1);
    ASSERT_NE(StartLibrary.Range.Block().mask, nullptr);
    const std::vector<PixelYc> mask(StartLibrary.Range.Block().mask, StartLibrary.Range.Block().mask + 2);
    pair.host->SetTrack(pair.start, kTrackSlot, 1);
    pair.host->SetTrack(pair.start, kTrackX, 9);
    ModelRegion region = Rectangle(9, 3, 2, 1);
    region.mask = &mask;
    ExpectFrame(region, "the earlier mask at the new corner");
    ExpectWords(9, 3, 2, 1, "the corner follows the frame; the size stays the mask's");
}
}  // namespace
