// A host may run a frame between a settings change and its UpdateSettings. The words
// the apply filter reads and the MaskBuffer must then still describe one state: the
// frame shows the state before the change, and UpdateSettings brings the new one.
#include <gtest/gtest.h>

#include "pair/start_controls.h"
#include "start/start_library.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/random_pixels.h"
#include "tests/support/range_model.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_host.h"

namespace {
using namespace start_controls;

// The mask starts as large as the picture, 12 x 8. With x 5 and y 3, even the grown 600 x 400
// region ends at column 605 and row 403, inside the 640 x 480 frame.
constexpr int32_t kX = 5, kY = 3, kMaskWidth = 12, kMaskHeight = 8;
constexpr int32_t kFrameWidth = 640, kFrameHeight = 480;

struct OrderCase {
    const char* name;
    int32_t bitmap;  // check box 2 after the change
    int32_t width, height;
    bool frameFirst;  // a frame runs before UpdateSettings
};

class CallOrderTest : public ::testing::Test {
protected:
    // The setters given false only change the host's values. The last SetCheck leaves it out, so
    // one UpdateSettings sees the slot, the region and the tick together and builds the mask.
    void SetUp() override {
        folder = MakeTemporaryFolder("call-order");
        ASSERT_FALSE(folder.empty());
        // 12 x 8, 8 bits: a grey ramp across, so every column weighs differently.
        std::vector<std::vector<uint32_t>> rows(kMaskHeight, std::vector<uint32_t>(kMaskWidth));
        std::vector<uint32_t> palette;
        for (uint32_t c = 0; c < uint32_t(kMaskWidth); ++c) {
            for (auto& row : rows) row[c] = c;
            // Column 1 gives 255 / 11 = 23 and column 11 gives 255. The multiplication repeats the
            // grey in three bytes, so 23 becomes 0x171717.
            const uint32_t grey = c * 255 / (kMaskWidth - 1);
            palette.push_back(grey * 0x010101);
        }
        const std::string path = folder + "/ramp.bmp";
        ASSERT_TRUE(WriteBytes(path, MakeBmp(Picture(8, kMaskWidth, rows, palette))));
        pair = PairHost::Make({BuiltinKind::Invert});
        SetHostedSlot(0, "ramp.bmp", path);
        pair.host->SetTrack(pair.start, kTrackX, kX, false);
        pair.host->SetTrack(pair.start, kTrackY, kY, false);
        pair.host->SetTrack(pair.start, kTrackWidth, kMaskWidth, false);
        pair.host->SetTrack(pair.start, kTrackHeight, kMaskHeight, false);
        pair.host->SetCheck(pair.start, kCheckBitmap, 1);
        ASSERT_NE(StartLibrary.RangeState.mask, nullptr);
    }
    void TearDown() override {
        // TearDown also runs when an assertion in SetUp fails, and the host may not have been made
        // by then.
        if (pair.host) pair.host->ExitAll();
        ResetStartLibrary();
        ResetApplyLibrary();
    }
    // In mask mode right and bottom hold the mask's size, not its edges, so their product is the
    // pixel count, 12 * 8 = 96 at first. The result is a copy because a later UpdateSettings may
    // rebuild the buffer. Call it only while the mask pointer is set.
    std::vector<PixelYc> MaskNow() const {
        const int32_t count = StartLibrary.RangeState.right * StartLibrary.RangeState.bottom;
        return std::vector<PixelYc>(StartLibrary.RangeState.mask, StartLibrary.RangeState.mask + count);
    }
    // Runs the chain on a random frame and compares it with the model of the region given.
    void ExpectFrame(const ModelRegion& region, const char* why) {
        // The buffer has 8 columns and 2 rows more than the picture, so a mix-up of width and
        // stride shows in the comparison.
        HostFrame frame(kFrameWidth, kFrameHeight, kFrameWidth + 8, kFrameHeight + 2);
        RandomPixels(7).Fill(frame.pixels.data(), int64_t(frame.pixels.size()));
        // RunChain edits the frame in place, so the input and its inverted form must be taken
        // before it. They stand for the two frames the apply filter chooses between.
        const std::vector<PixelYc> saved = frame.pixels;
        const std::vector<PixelYc> inverted = ModelInvertFilter(saved, kFrameWidth, kFrameHeight, frame.info.maxWidth);
        pair.host->RunChain(frame);
        EXPECT_TRUE(SamePixels(frame.pixels,
                               ModelApply(saved, inverted, kFrameWidth, kFrameHeight, frame.info.maxWidth, region)))
            << why;
    }
    // The region keeps the pointer, so the mask vector must outlive it. A null mask makes the
    // region a plain rectangle.
    ModelRegion Region(int32_t width, int32_t height, const std::vector<PixelYc>* mask) const {
        ModelRegion region;
        region.x = kX, region.y = kY, region.width = width, region.height = height;
        region.mask = mask;
        return region;
    }

    std::string folder;
    PairHost pair;
};

class CallOrder : public CallOrderTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(CallOrder, EveryFrameSeesOneState) {
    const OrderCase& c = GetParam();
    const std::vector<PixelYc> oldMask = MaskNow();
    // From here the host's values and the library's words disagree: a track may say 600 while
    // right still says 12 and the buffer still holds 96 pixels.
    pair.host->SetTrack(pair.start, kTrackWidth, c.width, false);
    pair.host->SetTrack(pair.start, kTrackHeight, c.height, false);
    pair.host->SetCheck(pair.start, kCheckBitmap, c.bitmap, false);
    if (c.frameFirst) {
        ExpectFrame(Region(kMaskWidth, kMaskHeight, &oldMask), "before UpdateSettings: the old mask");
        // Had the frame taken the new size early, 600 x 400 would ask for 240000 mask pixels from
        // a buffer of 96.
        EXPECT_EQ(StartLibrary.RangeState.right, kMaskWidth);
        EXPECT_EQ(StartLibrary.RangeState.bottom, kMaskHeight);
    }
    pair.host->UpdateSettings(pair.start);
    if (c.bitmap == 0) {
        EXPECT_EQ(StartLibrary.RangeState.mask, nullptr);
        ExpectFrame(Region(c.width, c.height, nullptr), "after UpdateSettings: the rectangle");
    } else {
        ASSERT_NE(StartLibrary.RangeState.mask, nullptr);
        // A wrong width must end the test here, since MaskNow takes its pixel count from right and
        // bottom.
        ASSERT_EQ(StartLibrary.RangeState.right, c.width);
        // This mask comes from the library itself, so the check covers how the frame uses the
        // rebuilt mask, not whether its scaling is right.
        const std::vector<PixelYc> newMask = MaskNow();
        ExpectFrame(Region(c.width, c.height, &newMask), "after UpdateSettings: the rebuilt mask");
    }
}

// The cases grow and shrink the region, with and without leaving mask mode. One goes straight to
// UpdateSettings to show that the result does not depend on a frame in between.
INSTANTIATE_TEST_SUITE_P(
    Orders, CallOrder,
    ::testing::Values(OrderCase{"UntickedAndGrownThenFrame", 0, 600, 400, true},
                      OrderCase{"UntickedAndGrownThenUpdate", 0, 600, 400, false},
                      OrderCase{"GrownInMaskModeThenFrame", 1, 600, 400, true},
                      OrderCase{"UntickedAndShrunkThenFrame", 0, 4, 2, true}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// The preview follows the same state: the old mask's preview, never an outline at its size.
TEST_F(CallOrderTest, PreviewBeforeUpdateSettingsShowsTheOldMask) {
    const std::vector<PixelYc> oldMask = MaskNow();
    // The preview tick counts at once, without UpdateSettings, while the new width and the cleared
    // bitmap box must still wait.
    pair.host->SetCheck(pair.start, kCheckPreview, 1, false);
    pair.host->SetTrack(pair.start, kTrackWidth, 600, false);
    pair.host->SetCheck(pair.start, kCheckBitmap, 0, false);
    HostFrame frame(kFrameWidth, kFrameHeight, kFrameWidth, kFrameHeight);
    RandomPixels(9).Fill(frame.pixels.data(), int64_t(frame.pixels.size()));
    // The expected frame is computed first because ProcessFrame draws into the same pixels. Only
    // the start filter runs, so no inverted or restored pixels mix with the preview.
    const std::vector<PixelYc> expected =
        ModelMaskPreview(frame.pixels, kFrameWidth, kFrameHeight, kFrameWidth, Region(kMaskWidth, kMaskHeight, &oldMask));
    pair.host->ProcessFrame(pair.start, frame);
    EXPECT_TRUE(SamePixels(frame.pixels, expected));
}
}  // namespace
