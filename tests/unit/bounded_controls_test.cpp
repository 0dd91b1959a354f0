// Control values past the tracks' bounds, as a stored project or settings file may
// hold them: every frame walks the frame's rows and columns, not the region's, and
// gives the model's pixels, in each case of the preview and of the restores.
#include <gtest/gtest.h>

#include <climits>

#include "pair/start_controls.h"
#include "start/start_library.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/random_pixels.h"
#include "tests/support/range_model.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_host.h"

namespace {
using namespace start_controls;

constexpr int32_t kWidth = 64, kHeight = 48;
// Each frame of a loop that followed these values would take some 2^31 steps: this many do
// not end within the test's limit unless each costs what the frame does.
constexpr int kFrames = 1000;

struct ExtremeRegion {
    const char* name;
    int32_t x, y, width, height;
};
const ExtremeRegion kRegions[] = {
    {"AllBeforeTheFrame", INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
    {"FromBeforeTheFrameToPastIt", -5, -3, INT32_MAX, INT32_MAX},
    {"FromInsideToTheRangesEnd", 2, 1, INT32_MAX, INT32_MAX},
    {"AtTheRangesEnd", INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
    {"NegativeSizes", 10, 8, INT32_MIN, INT32_MIN},
    {"BeforeTheFrameAndNegative", INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
};

class BoundedControls : public ::testing::TestWithParam<ExtremeRegion> {
protected:
    void SetUp() override {
        pair = PairHost::Make({BuiltinKind::Invert});
        // Straight into the host's values, past what its track bars allow.
        const ExtremeRegion& c = GetParam();
        pair.start->trackValues[kTrackX] = c.x;
        pair.start->trackValues[kTrackY] = c.y;
        pair.start->trackValues[kTrackWidth] = c.width;
        pair.start->trackValues[kTrackHeight] = c.height;
        pair.host->UpdateSettings(pair.start);
    }
    void TearDown() override {
        pair.host->ExitAll();
        ResetStartLibrary();
        ResetApplyLibrary();
    }
    ModelRegion Region(bool keepInside) const {
        const ExtremeRegion& c = GetParam();
        ModelRegion region;
        region.x = c.x, region.y = c.y, region.width = c.width, region.height = c.height;
        region.keepInside = keepInside;
        return region;
    }
    PairHost pair;
};

TEST_P(BoundedControls, TheOutlinePreviewCostsTheFrame) {
    pair.host->SetCheck(pair.start, kCheckPreview, 1);
    HostFrame frame(kWidth, kHeight, kWidth + 2, kHeight + 1);
    RandomPixels(3).Fill(frame.pixels.data(), int64_t(frame.pixels.size()));
    const std::vector<PixelYc> before = frame.pixels;
    for (int i = 0; i < kFrames; ++i) {
        frame.pixels = before;
        pair.host->ProcessFrame(pair.start, frame);
    }
    const ModelRegion region = Region(true);
    for (int32_t r = 0; r < frame.info.maxHeight; ++r)
        for (int32_t c = 0; c < frame.info.maxWidth; ++c) {
            const PixelYc& was = before[size_t(r) * frame.info.maxWidth + c];
            const bool inverted = r < kHeight && c < kWidth && ModelOnOutline(region, r, c);
            ASSERT_TRUE(SamePixel(frame.At(r, c), inverted ? ModelOutlineInvert(was) : was))
                << "row " << r << " column " << c;
        }
}

TEST_P(BoundedControls, TheRestoresCostTheFrame) {
    for (bool keepInside : {true, false}) {
        pair.host->SetCheck(pair.start, kCheckInsideOnly, keepInside ? 1 : 0);
        HostFrame frame(kWidth, kHeight, kWidth + 2, kHeight + 1);
        RandomPixels(4).Fill(frame.pixels.data(), int64_t(frame.pixels.size()));
        const std::vector<PixelYc> saved = frame.pixels;
        for (int i = 0; i < kFrames; ++i) {
            frame.pixels = saved;
            pair.host->RunChain(frame);
        }
        const std::vector<PixelYc> inverted = ModelInvertFilter(saved, kWidth, kHeight, frame.info.maxWidth);
        EXPECT_TRUE(SamePixels(frame.pixels,
                               ModelApply(saved, inverted, kWidth, kHeight, frame.info.maxWidth, Region(keepInside))))
            << "check box 0 " << keepInside;
    }
}

// Two negative sides ask for no buffer of their positive product: they count as 0, so a new file
// is held with no mask built, as at W = H = 0.
TEST(BoundedMaskSize, NegativeSidesReserveNothing) {
    const std::string folder = MakeTemporaryFolder("bounded-mask");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/white.bmp";
    ASSERT_TRUE(WriteBytes(path, MakeBmp(Picture(24, 2, {{0xFFFFFF, 0xFFFFFF}}))));
    PairHost pair = PairHost::Make();
    SetHostedSlot(0, "white.bmp", path);
    pair.start->trackValues[kTrackWidth] = -1000;
    pair.start->trackValues[kTrackHeight] = -1000;
    pair.host->SetCheck(pair.start, kCheckBitmap, 1);
    EXPECT_EQ(StartLibrary.Range.Block().mask, nullptr);
    EXPECT_LE(StartLibrary.Range.MaskCapacity(), 0);
    EXPECT_EQ(pair.start->checkValues[kCheckBitmap], 1) << "a new file at 0 x 0: mask mode with no MaskBuffer";
    EXPECT_NE(StartLibrary.HeldBitmap, nullptr);
    EXPECT_EQ(StartLibrary.Range.Block().right, 0);
    EXPECT_EQ(StartLibrary.Range.Block().bottom, 0);
    pair.host->ExitAll();
    ResetStartLibrary();
    ResetApplyLibrary();
}

INSTANTIATE_TEST_SUITE_P(Extremes, BoundedControls, ::testing::ValuesIn(kRegions),
                         [](const ::testing::TestParamInfo<ExtremeRegion>& info) { return info.param.name; });
}  // namespace
