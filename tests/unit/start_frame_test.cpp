// The start filter's frame: publishing, the snapshot and the two previews.
#include <gtest/gtest.h>

#include <cstring>

#include "pair/start_controls.h"
#include "testhost/native/native_system_control.h"
#include "start/start_frame.h"
#include "start/kernels/mask_preview.h"
#include "start/range_state_writer.h"
#include "testhost/emulator/colour_conversion.h"
#include "tests/support/range_model.h"
#include "tests/support/test_host.h"

namespace {
using namespace start_controls;

// Fills the whole buffer, spare columns and rows included, with values that depend only on index
// and seed. Luma stays in 0..4096 because of the modulo by 4097 (index 1, seed 0 gives 37). The
// seed shifts luma alone, so seeds 1 and 2 give frames that differ at every pixel.
void FillPattern(HostFrame& frame, int seed = 0) {
    for (size_t i = 0; i < frame.pixels.size(); ++i)
        frame.pixels[i] =
            PixelYc{int16_t((i * 37 + seed) % 4097), int16_t(int(i % 200) - 100), int16_t(int(i % 90) - 45)};
}

// StartLibrary is global and outlives a test, so TearDown resets it. Tests that expect a null
// snapshot or no mask rely on that.
class StartFrameTest : public ::testing::Test {
protected:
    void SetUp() override { pair = PairHost::Make(); }
    void TearDown() override { ResetStartLibrary(); }
    // Takes a size, not a far corner: the published right and bottom are the sums x + w and y + h.
    void SetRegion(int x, int y, int w, int h) {
        pair.host->SetTrack(pair.start, kTrackX, x);
        pair.host->SetTrack(pair.start, kTrackY, y);
        pair.host->SetTrack(pair.start, kTrackWidth, w);
        pair.host->SetTrack(pair.start, kTrackHeight, h);
    }
    PairHost pair;
};

TEST_F(StartFrameTest, SnapshotIsTheWholeEditBufferAndTheFrameStaysAsItWas) {
    HostFrame frame(5, 3, 8, 4);  // columns 5..7 and row 3 lie outside the picture
    FillPattern(frame);
    const std::vector<PixelYc> before = frame.pixels;
    EXPECT_EQ(pair.host->ProcessFrame(pair.start, frame), 1);
    ASSERT_NE(StartLibrary.Range.Block().snapshot, nullptr);
    EXPECT_EQ(std::memcmp(StartLibrary.Range.Block().snapshot, before.data(), before.size() * sizeof(PixelYc)), 0);
    EXPECT_EQ(std::memcmp(frame.pixels.data(), before.data(), before.size() * sizeof(PixelYc)), 0);
    EXPECT_EQ(StartLibrary.Range.Block().maxWidth, 8);
    EXPECT_EQ(StartLibrary.Range.Block().maxHeight, 4);
}

TEST_F(StartFrameTest, PublishesTheRegionAndCheckBoxesEveryFrame) {
    SetRegion(3, 4, 10, 20);
    pair.host->SetCheck(pair.start, kCheckInsideOnly, 0);
    HostFrame frame(16, 16, 16, 16);
    pair.host->ProcessFrame(pair.start, frame);
    EXPECT_EQ(StartLibrary.Range.Block().left, 3);
    EXPECT_EQ(StartLibrary.Range.Block().top, 4);
    EXPECT_EQ(StartLibrary.Range.Block().right, 13);
    EXPECT_EQ(StartLibrary.Range.Block().bottom, 24);
    EXPECT_EQ(StartLibrary.Range.Block().keepInside, 0);
    EXPECT_EQ(StartLibrary.Range.Block().preview, 0);
}

TEST_F(StartFrameTest, PreviewCopiesNothingUntilItIsOffAgain) {
    HostFrame first(4, 4, 4, 4);
    FillPattern(first, 1);
    pair.host->ProcessFrame(pair.start, first);
    const std::vector<PixelYc> saved(StartLibrary.Range.Block().snapshot, StartLibrary.Range.Block().snapshot + 16);

    pair.host->SetCheck(pair.start, kCheckPreview, 1);
    HostFrame second(4, 4, 4, 4);
    FillPattern(second, 2);
    pair.host->ProcessFrame(pair.start, second);
    EXPECT_EQ(std::memcmp(StartLibrary.Range.Block().snapshot, saved.data(), 16 * sizeof(PixelYc)), 0);

    pair.host->SetCheck(pair.start, kCheckPreview, 0);
    const std::vector<PixelYc> expected = second.pixels;
    pair.host->ProcessFrame(pair.start, second);
    EXPECT_EQ(std::memcmp(StartLibrary.Range.Block().snapshot, expected.data(), 16 * sizeof(PixelYc)), 0);
}

// The name labels failures and also becomes part of the test's name, so names must stay distinct
// once their punctuation is replaced.
struct OutlineCase {
    const char* name;
    int x, y, w, h;
};

class OutlinePreviewTest : public StartFrameTest, public ::testing::WithParamInterface<OutlineCase> {};

// Every pixel of the outline inside the frame is inverted once; nothing else changes.
TEST_P(OutlinePreviewTest, InvertsTheOutlineClippedToTheFrame) {
    const OutlineCase& c = GetParam();
    SetRegion(c.x, c.y, c.w, c.h);
    pair.host->SetCheck(pair.start, kCheckPreview, 1);
    HostFrame frame(12, 9, 14, 10);
    FillPattern(frame);
    const std::vector<PixelYc> before = frame.pixels;
    pair.host->ProcessFrame(pair.start, frame);

    ModelRegion region;
    region.x = c.x, region.y = c.y, region.width = c.w, region.height = c.h;
    for (int r = 0; r < 10; ++r) {
        for (int col = 0; col < 14; ++col) {
            const PixelYc& was = before[size_t(r) * 14 + col];
            PixelYc expected = was;
            if (r < 9 && col < 12 && ModelOnOutline(region, r, col)) {
                expected = ModelOutlineInvert(was);
            }
            EXPECT_TRUE(SamePixel(frame.At(r, col), expected)) << c.name << " at row " << r << " column " << col;
        }
    }
    EXPECT_EQ(StartLibrary.Range.Block().snapshot, nullptr) << "nothing is saved while the preview is on";
}

INSTANTIATE_TEST_SUITE_P(Cases, OutlinePreviewTest,
                         ::testing::Values(OutlineCase{"inside", 2, 1, 5, 4},
                                           OutlineCase{"right edge past w", 8, 2, 4, 3},
                                           OutlineCase{"right edge far past w", 8, 2, 20, 3},
                                           OutlineCase{"bottom edge past h", 1, 6, 4, 3},
                                           OutlineCase{"x beyond w", 12, 1, 2, 2},
                                           OutlineCase{"y beyond h", 1, 9, 2, 2}, OutlineCase{"width 0", 3, 2, 0, 4},
                                           OutlineCase{"height 0", 3, 2, 4, 0}, OutlineCase{"at origin", 0, 0, 1, 1}),
                         [](const auto& info) {
                             // Test names cannot hold spaces, so "width 0" becomes "width_0". The
                             // cast is needed because isalnum is undefined for negative char
                             // values.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// The mask preview kernel, through the start filter's frame, on a mask set up
// with the start filter's own buffer operations.
TEST_F(StartFrameTest, MaskPreviewMultipliesByTheMaskOrItsComplement) {
    for (bool keepWhite : {true, false}) {
        pair = PairHost::Make();
        const int maskWidth = 4, maskHeight = 3;
        PixelYc* maskBuffer = StartLibrary.Range.ReserveMaskFor(RegionTracks{0, 0, maskWidth, maskHeight});
        ASSERT_NE(maskBuffer, nullptr);
        const int16_t weights[] = {4096, 0, 2048, 4095, 1, 4097, -5, 30000, 100, 4096, 0, 2};
        std::vector<PixelYc> mask;
        for (int16_t m : weights) mask.push_back(PixelYc{m, 0, 0});
        std::memcpy(maskBuffer, mask.data(), mask.size() * sizeof(PixelYc));
        StartLibrary.Range.PublishMask(maskWidth, maskHeight);  // mask mode keeps the mask's size in words 7 and 8
        StartLibrary.Mode = RegionMode::Mask;  // as UpdateSettings leaves it after a build

        pair.host->SetTrack(pair.start, kTrackX, 3, false);
        pair.host->SetTrack(pair.start, kTrackY, 5, false);
        pair.host->SetCheck(pair.start, kCheckInsideOnly, keepWhite ? 1 : 0, false);
        pair.host->SetCheck(pair.start, kCheckPreview, 1, false);
        pair.host->SetCheck(pair.start, kCheckBitmap, 1, false);  // mask mode, without a rebuild
        HostFrame frame(6, 7, 8, 7);  // the mask reaches past column 5 and row 6
        FillPattern(frame);
        frame.At(5, 3) = PixelYc{-100, -100, 100};
        const std::vector<PixelYc> before = frame.pixels;
        pair.host->ProcessFrame(pair.start, frame);

        ModelRegion region;
        region.x = 3, region.y = 5, region.width = maskWidth, region.height = maskHeight;
        region.keepInside = keepWhite;
        region.mask = &mask;
        const std::vector<PixelYc> expected = ModelMaskPreview(before, 6, 7, 8, region);
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(SamePixel(frame.pixels[i], expected[i])) << "pixel " << i << " keepWhite " << keepWhite;
        EXPECT_EQ(StartLibrary.Range.Block().right, maskWidth) << "mask mode leaves words 7 and 8 alone";
        EXPECT_EQ(StartLibrary.Range.Block().bottom, maskHeight);
        if (keepWhite) {
            EXPECT_EQ(frame.At(5, 3).y, -100) << "white keeps the pixel";
            EXPECT_EQ(frame.At(5, 4).y, 0) << "black clears it";
        }
        ResetStartLibrary();
    }
}

// -100 * 4095 / 4096 is about -99.98, which truncates to -99; an arithmetic right shift alone
// would round down to -100. 4096 * 4095 / 4096 is exactly 4095. The mask's first component scales
// all three components of the pixel.
TEST(MaskPreviewArithmetic, TruncatesTowardZero) {
    PixelYc pixel{-100, -100, 4096};
    const PixelYc weight{4095, 0, 0};
    MaskPreviewRowPlain(&pixel, &weight, 1, true);
    EXPECT_EQ(pixel.y, -99);
    EXPECT_EQ(pixel.cb, -99);
    EXPECT_EQ(pixel.cr, 4095);
}

// Mask mode is switched on with no mask ever reserved. The frame must still be processed with
// result 1, and the whole buffer must stay unchanged.
TEST_F(StartFrameTest, MaskPreviewWithoutAMaskDrawsNothing) {
    pair.host->SetCheck(pair.start, kCheckPreview, 1, false);
    pair.host->SetCheck(pair.start, kCheckBitmap, 1, false);
    HostFrame frame(4, 4, 4, 4);
    FillPattern(frame);
    const std::vector<PixelYc> before = frame.pixels;
    EXPECT_EQ(pair.host->ProcessFrame(pair.start, frame), 1);
    EXPECT_EQ(std::memcmp(frame.pixels.data(), before.data(), before.size() * sizeof(PixelYc)), 0);
}
}  // namespace
