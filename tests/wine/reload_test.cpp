// The start library closed and opened again while the apply library stays, with
// the real DLLs under wine: the next frames follow the reloaded library's state,
// in rectangle and in mask mode, and nothing of the old one is read.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "pair/range_state_query.h"
#include "pair/start_controls.h"
#include "testhost/emulator/builtin_filters.h"
#include "testhost/emulator/host.h"
#include "tests/support/bmp_fixture.h"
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

class ReloadUnderWine : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string folder = MakeTemporaryFolder("reload");
        ASSERT_TRUE(WriteBytes(folder + "\\mask.bmp", MakeBmp(Mask())));
        start = host.LoadPlugin(StartLibraryPath());
        host.AddFilter(BuiltinFilterTable(BuiltinKind::Invert));
        apply = host.LoadPlugin(ApplyLibraryPath());
        ASSERT_TRUE(start && apply);
        start->store->Save("BmpFileName0", "mask.bmp");
        start->store->Save("BmpFilePath0", folder + "\\mask.bmp");
        host.InitAll();
        host.SetTrack(start, kTrackX, kX, false);
        host.SetTrack(start, kTrackY, kY, false);
        host.SetTrack(start, kTrackWidth, kWidth, false);
        host.SetTrack(start, kTrackHeight, kHeight, false);
        host.SetCheck(start, kCheckInsideOnly, 0);
        maskModel = ModelScaledMask(ModelDecodedPicture(Mask()), 2, 2, kWidth, kHeight);
    }

    // One frame through the chain, compared with the model of the mode the start filter is in.
    bool FrameMatchesTheModel(int seed) {
        HostFrame frame(8, 6, 9, 7);
        for (size_t i = 0; i < frame.pixels.size(); ++i)
            frame.pixels[i] = PixelYc{int16_t(seed * 300 + 41 * i), int16_t(int(i % 9) * 30 - 120), int16_t(i)};
        const std::vector<PixelYc> saved = frame.pixels;
        HostFrame inverted = frame;
        inverted.info.editBuffer = inverted.pixels.data();
        BuiltinFilterTable(BuiltinKind::Invert).processFrame(nullptr, &inverted.info);
        host.RunChain(frame);
        ModelRegion region{kX, kY, kWidth, kHeight, start->checkValues[kCheckInsideOnly] != 0, nullptr};
        if (start->checkValues[kCheckBitmap] == 1) region.mask = &maskModel;
        const std::vector<PixelYc> expected = ModelApply(saved, inverted.pixels, 8, 6, 9, region);
        return std::memcmp(frame.pixels.data(), expected.data(), expected.size() * sizeof(PixelYc)) == 0;
    }

    Host host;
    HostedFilter* start = nullptr;
    HostedFilter* apply = nullptr;
    std::vector<PixelYc> maskModel;
};

TEST_F(ReloadUnderWine, TheNextFramesFollowTheReloadedLibrary) {
    EXPECT_TRUE(FrameMatchesTheModel(1));
    ASSERT_TRUE(host.Reload(start));
    host.UpdateSettings(start);  // the settings window shows the values to the new library
    EXPECT_TRUE(FrameMatchesTheModel(2)) << "rectangle after the reload";

    host.SetCheck(start, kCheckBitmap, 1);  // the slot came back through the store
    ASSERT_EQ(start->checkValues[kCheckBitmap], 1);
    EXPECT_TRUE(FrameMatchesTheModel(3)) << "mask mode";
    ASSERT_TRUE(host.Reload(start));
    host.UpdateSettings(start);
    EXPECT_EQ(start->checkValues[kCheckBitmap], 1);
    EXPECT_TRUE(FrameMatchesTheModel(4)) << "mask mode after the reload";
    host.SetCheck(start, kCheckInsideOnly, 1);
    EXPECT_TRUE(FrameMatchesTheModel(5)) << "the other side of the mask";

    host.Unload(start);  // gone for good: the apply filter leaves the frames alone
    HostFrame frame(8, 6, 9, 7);
    for (size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = PixelYc{int16_t(i), 0, 0};
    HostFrame inverted = frame;
    inverted.info.editBuffer = inverted.pixels.data();
    BuiltinFilterTable(BuiltinKind::Invert).processFrame(nullptr, &inverted.info);
    host.RunChain(frame);
    EXPECT_EQ(std::memcmp(frame.pixels.data(), inverted.pixels.data(), frame.pixels.size() * sizeof(PixelYc)), 0);
}
}  // namespace
