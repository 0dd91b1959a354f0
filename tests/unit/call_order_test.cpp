// A host may run a frame between a settings change and its UpdateSettings. The words
// the apply filter reads and the MaskBuffer must then still describe one state: the
// frame shows the state before the change, and UpdateSettings brings the new one.
#include <gtest/gtest.h>

#include "pair/start_controls.h"
#include "start/start_library.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/chain_cases.h"
#include "tests/support/mask_model.h"
#include "tests/support/native_query.h"
#include "tests/support/random_pixels.h"
#include "tests/support/range_model.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_host.h"

namespace {
using namespace start_controls;

// The region covers columns 5 to 16 and rows 3 to 10, well inside the 640 x 480 frame, so nothing
// of the mask is clipped.
constexpr int32_t kX = 5, kY = 3, kMaskWidth = 12, kMaskHeight = 8;
constexpr int32_t kFrameWidth = 640, kFrameHeight = 480;

// 12 x 8, 8 bits: a grey ramp across, so every column weighs differently.
BmpPicture Ramp() {
    std::vector<std::vector<uint32_t>> rows(kMaskHeight, std::vector<uint32_t>(kMaskWidth));
    std::vector<uint32_t> palette;
    // The palette index equals the column. Integer division spreads the greys from 0 to 255:
    // column 1 gets 255 / 11 = 23, stored as 0x171717, and column 11 gets 255.
    for (uint32_t c = 0; c < uint32_t(kMaskWidth); ++c) {
        for (auto& row : rows) row[c] = c;
        const uint32_t grey = c * 255 / (kMaskWidth - 1);
        palette.push_back(grey * 0x010101);
    }
    return Picture(8, kMaskWidth, rows, palette);
}

class CallOrderTest : public ::testing::Test {
protected:
    // The bitmap check box comes last because its settings update builds the mask, which needs the
    // slot's file and the region in place.
    void SetUp() override {
        folder = MakeTemporaryFolder("call-order");
        ASSERT_FALSE(folder.empty());
        const std::string path = folder + "/ramp.bmp";
        ASSERT_TRUE(WriteBytes(path, MakeBmp(Ramp())));
        pair = PairHost::Make({BuiltinKind::Invert});
        SetHostedSlot(0, "ramp.bmp", path);
        SetRegion(*pair.host, pair.start, kX, kY, kMaskWidth, kMaskHeight, false);
        pair.host->SetCheck(pair.start, kCheckBitmap, 1);
        ASSERT_NE(StartLibrary.Range.Block().mask, nullptr);
    }
    // A fatal failure in SetUp still leads here, and the host is null when that failure came
    // before PairHost::Make.
    void TearDown() override {
        if (pair.host) pair.host->ExitAll();
        ResetStartLibrary();
        ResetApplyLibrary();
    }
    // The result holds a raw host pointer and a lambda over this fixture, so use it within the
    // test. The last member computes the expected mask from the picture, independently of the
    // library's buffer.
    MaskChainUnderTest Chain() {
        return MaskChainUnderTest{pair.host.get(), pair.start, [this] { return QueryRangeStateOf(*pair.start); },
                                  [](int32_t width, int32_t height) {
                                      return ModelScaledMask(ModelDecodedPicture(Ramp()), kMaskWidth, kMaskHeight,
                                                             width, height);
                                  }};
    }

    std::string folder;
    PairHost pair;
};

class CallOrder : public CallOrderTest, public ::testing::WithParamInterface<CallOrderCase> {};

TEST_P(CallOrder, EveryFrameSeesOneState) { ExpectCallOrderCase(Chain(), GetParam()); }

INSTANTIATE_TEST_SUITE_P(Orders, CallOrder, ::testing::ValuesIn(CallOrderCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The preview follows the same state: the old mask's preview, never an outline at its size.
TEST_F(CallOrderTest, PreviewBeforeUpdateSettingsShowsTheOldMask) {
    // In mask mode right and bottom hold the mask's size, here 12 * 8 = 96 pixels. They are copied
    // now, so the expectation does not depend on a buffer that a later change may replace.
    const int32_t count = StartLibrary.Range.Block().right * StartLibrary.Range.Block().bottom;
    const std::vector<PixelYc> oldMask(StartLibrary.Range.Block().mask, StartLibrary.Range.Block().mask + count);
    // The false arguments leave out UpdateSettings, so three changes are pending when the frame
    // runs. A width of 600 still fits the frame from column 5, so an outline drawn at the new size
    // would show up as a difference.
    pair.host->SetCheck(pair.start, kCheckPreview, 1, false);
    pair.host->SetTrack(pair.start, kTrackWidth, 600, false);
    pair.host->SetCheck(pair.start, kCheckBitmap, 0, false);
    HostFrame frame(kFrameWidth, kFrameHeight, kFrameWidth, kFrameHeight);
    RandomPixels(9).Fill(frame.pixels.data(), int64_t(frame.pixels.size()));
    ModelRegion region;
    region.x = kX, region.y = kY, region.width = kMaskWidth, region.height = kMaskHeight;
    region.mask = &oldMask;
    // Computed before ProcessFrame, which edits these pixels in place.
    const std::vector<PixelYc> expected =
        ModelMaskPreview(frame.pixels, kFrameWidth, kFrameHeight, kFrameWidth, region);
    pair.host->ProcessFrame(pair.start, frame);
    EXPECT_TRUE(SamePixels(frame.pixels, expected));
}
}  // namespace
