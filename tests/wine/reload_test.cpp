// The start library closed and opened again while the apply library stays, with
// the real DLLs under wine: the next frames follow the reloaded library's state,
// in rectangle and in mask mode, and nothing of the old one is read.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "pair/start_controls.h"
#include "testhost/emulator/builtin_filters.h"
#include "testhost/emulator/host.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/chain_cases.h"
#include "tests/support/loaded_chain.h"
#include "tests/support/mask_model.h"
#include "tests/support/range_model.h"
#include "tests/support/temporary_folder.h"
#include "tests/wine/wine_test_support.h"

namespace {
using namespace start_controls;

constexpr int32_t kX = 1, kY = 1, kWidth = 4, kHeight = 3;

BmpPicture Mask() {
    return Picture(8, 2, {{0, 1}, {2, 3}}, {0xFFFFFF, 0x808080, 0x000000, 0x404040});
}

class ReloadUnderWine : public ChainUnderWine {
protected:
    void SetUp() override {
        const std::string folder = MakeTemporaryFolder("reload");
        ASSERT_TRUE(WriteBytes(folder + "\\mask.bmp", MakeBmp(Mask())));
        ASSERT_TRUE(LoadChain("", {{0, "mask.bmp", folder + "\\mask.bmp"}}));
        SetRegion(*host, start, kX, kY, kWidth, kHeight, false);
        host->SetCheck(start, kCheckInsideOnly, 0);
        maskModel = ModelScaledMask(ModelDecodedPicture(Mask()), 2, 2, kWidth, kHeight);
    }

    // One frame through the chain, compared with the model of the mode the start filter is in.
    ::testing::AssertionResult FrameMatchesTheModel(uint32_t seed) {
        HostFrame frame(8, 6, 9, 7);
        FillUsualPixels(frame, seed);
        ModelRegion region{kX, kY, kWidth, kHeight, start->checkValues[kCheckInsideOnly] != 0, nullptr};
        if (start->checkValues[kCheckBitmap] == 1) region.mask = &maskModel;
        return ChainMatchesModel(*host, frame, region);
    }

    std::vector<PixelYc> maskModel;
};

TEST_F(ReloadUnderWine, TheNextFramesFollowTheReloadedLibrary) {
    EXPECT_TRUE(FrameMatchesTheModel(1));
    ASSERT_TRUE(host->Reload(start));
    host->UpdateSettings(start);  // the settings window shows the values to the new library
    EXPECT_TRUE(FrameMatchesTheModel(2)) << "rectangle after the reload";

    host->SetCheck(start, kCheckBitmap, 1);  // the slot came back through the store
    ASSERT_EQ(start->checkValues[kCheckBitmap], 1);
    EXPECT_TRUE(FrameMatchesTheModel(3)) << "mask mode";
    ASSERT_TRUE(host->Reload(start));
    host->UpdateSettings(start);
    EXPECT_EQ(start->checkValues[kCheckBitmap], 1);
    EXPECT_TRUE(FrameMatchesTheModel(4)) << "mask mode after the reload";
    host->SetCheck(start, kCheckInsideOnly, 1);
    EXPECT_TRUE(FrameMatchesTheModel(5)) << "the other side of the mask";

    host->Unload(start);  // gone for good: the apply filter leaves the frames alone
    HostFrame frame(8, 6, 9, 7);
    FillUsualPixels(frame, 6);
    const std::vector<PixelYc> inverted = ModelInvertFilter(frame.pixels, 8, 6, 9);
    host->RunChain(frame);
    EXPECT_TRUE(SamePixels(frame.pixels, inverted));
}
}  // namespace
