// The mode is held once, set where UpdateSettings enters or leaves mask mode: a frame
// publishes in that mode whatever check box 2 says meanwhile, and every frame shows
// one whole region, also in mask mode while no MaskBuffer exists.
#include <gtest/gtest.h>

#include "pair/start_controls.h"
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

    std::string folder;
    PairHost pair;
};

// Check box 2 ticked, and a frame before its UpdateSettings: the rectangle, all four words of it.
TEST_F(HeldModeTest, ATickNotYetUpdatedLeavesTheFrameInRectangleMode) {
    const std::string path = folder + "/white.bmp";
    ASSERT_TRUE(WriteBytes(path, MakeBmp(Picture(24, 2, {{0xFFFFFF, 0xFFFFFF}}))));
    SetHostedSlot(0, "white.bmp", path);
    SetRegion(4, 3, 10, 6, true);
    pair.host->SetTrack(pair.start, kTrackX, 7, false);
    pair.host->SetCheck(pair.start, kCheckBitmap, 1, false);
    ExpectFrame(Rectangle(7, 3, 10, 6), "ticked, not yet updated");
    ExpectWords(7, 3, 17, 9, "the moved rectangle, whole");
    EXPECT_EQ(StartLibrary.Mode, RegionMode::Rectangle);
    pair.host->UpdateSettings(pair.start);
    EXPECT_EQ(StartLibrary.Mode, RegionMode::Mask);
    ASSERT_NE(StartLibrary.Range.Block().mask, nullptr);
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
