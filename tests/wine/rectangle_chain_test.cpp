// The real DLLs in our host's chain under wine: rectangle mode against the model.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "pair/start_controls.h"
#include "testhost/emulator/builtin_filters.h"
#include "testhost/emulator/host.h"
#include "tests/support/chain_cases.h"
#include "tests/support/filter_names.h"
#include "tests/support/loaded_chain.h"
#include "tests/support/range_model.h"
#include "tests/wine/wine_test_support.h"

namespace {
using namespace start_controls;

// What the invert filter in the middle of the chain makes of a frame.
std::vector<PixelYc> Inverted(const HostFrame& frame) {
    // Width and maxWidth go in separately because a row can be longer in memory than it is on
    // screen.
    return ModelInvertFilter(frame.pixels, frame.info.width, frame.info.height, frame.info.maxWidth);
}

struct Chain : LoadedChain {
    Chain() : LoadedChain(StartLibraryPath(), ApplyLibraryPath()) {}
    // With keepInside true the filtered pixels stay inside the rectangle and those outside are
    // restored; false swaps the two sides.
    void Region(int x, int y, int w, int h, bool keepInside) {
        SetRegion(host, start, x, y, w, h);
        host.SetCheck(start, kCheckInsideOnly, keepInside ? 1 : 0);
    }
};

// The cases the linked-in filters run natively, one after another on one chain.
TEST(RectangleChain, InsideAndOutsideRestoreMatchTheModel) {
    Chain chain;
    ASSERT_TRUE(chain.Loaded());
    uint32_t seed = 1;
    // The settings one case leaves on the chain are there when the next begins. The seed differs
    // for each case: 1, 3, 5 and so on.
    for (const RectangleChainCase& c : RectangleChainCases()) {
        ExpectRectangleChainCase(chain.host, chain.start, c, seed);
        seed += 2;
    }
}

// The pixels beside the rectangle's edges, named as a user would check them.
TEST(RectangleChain, OutsideRestoreEdgesFallWhereTheRectangleSays) {
    Chain chain;
    ASSERT_TRUE(chain.Loaded());
    // right and bottom are exclusive: columns 4 to 8 and rows 3 to 6 lie inside, so column 9 and
    // row 7 are the first ones restored again.
    const int x = 4, y = 3, w = 5, h = 4, right = x + w, bottom = y + h;
    chain.Region(x, y, w, h, true);
    HostFrame frame(16, 12, 16, 12);
    FillUsualPixels(frame, 99);
    const std::vector<PixelYc> saved = frame.pixels;
    chain.host.RunChain(frame);
    // A pixel counts as restored when its 6 bytes equal those from before the chain ran. The
    // frame's stride is 16, so row 4, column 3 is saved[67].
    auto restored = [&](int r, int c) { return std::memcmp(&frame.At(r, c), &saved[size_t(r) * 16 + c], 6) == 0; };
    EXPECT_TRUE(restored(y + 1, x - 1)) << "column X-1";
    EXPECT_FALSE(restored(y + 1, x)) << "column X";
    EXPECT_FALSE(restored(y + 1, right - 1)) << "column R-1";
    EXPECT_TRUE(restored(y + 1, right)) << "column R";
    EXPECT_TRUE(restored(y - 1, x + 1)) << "row Y-1";
    EXPECT_FALSE(restored(y, x + 1)) << "row Y";
    EXPECT_TRUE(restored(bottom, x + 1)) << "row B";
}

TEST(RectangleChain, OutlinePreviewIsClippedToTheFrameAndNothingIsRestored) {
    Chain chain;
    ASSERT_TRUE(chain.Loaded());
    const int width = 18, height = 10, stride = 20;
    // The rectangle would reach column 21 and row 15 in a frame of 18 by 10. The stride of 20
    // leaves two columns of padding in each row, where an outline clipped to the stride and not to
    // the width would show up.
    chain.Region(12, 6, 9, 9, true);  // right and bottom edges fall outside the frame
    chain.host.SetCheck(chain.start, kCheckPreview, 1);
    HostFrame frame(width, height, stride, height);
    FillUsualPixels(frame, 5);
    HostFrame expected = frame;
    ModelRegion region;
    region.x = 12, region.y = 6, region.width = 9, region.height = 9;
    // The outline goes into the expected frame before the inversion, as the start filter draws it
    // ahead of the invert filter. The loops stop at the visible size, so the model leaves the
    // padding without an outline.
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            if (!ModelOnOutline(region, r, c)) continue;
            expected.At(r, c) = ModelOutlineInvert(expected.At(r, c));
        }
    expected.pixels = Inverted(expected);  // the filter in between acts everywhere
    chain.host.RunChain(frame);
    EXPECT_TRUE(SamePixels(frame.pixels, expected.pixels));
}

TEST(RectangleChain, StartFilterSwitchedOffLeavesTheFilteredFrame) {
    Chain chain;
    ASSERT_TRUE(chain.Loaded());
    chain.Region(2, 2, 3, 3, true);
    HostFrame frame(8, 8, 8, 8);
    FillUsualPixels(frame, 3);
    chain.host.RunChain(frame);  // a snapshot exists from this frame
    chain.host.SetActive(chain.start, false);
    // New pixels from another seed: if the apply filter still used the snapshot of the first
    // frame, the result would differ from the plain inversion.
    FillUsualPixels(frame, 4);
    // Taken before the run, since RunChain changes the frame in place.
    const std::vector<PixelYc> filtered = Inverted(frame);
    // Two results, not three: the filter switched off adds none.
    EXPECT_EQ(chain.host.RunChain(frame), (std::vector<int32_t>{1, 1}));
    EXPECT_TRUE(SamePixels(frame.pixels, filtered));
}

TEST(RectangleChain, WithoutTheStartFilterOrWithADecoyNothingIsBound) {
    for (bool decoy : {false, true}) {
        Host host;
        // The start filter's name with one more letter, so a search that compares just the
        // beginning of the name would bind to the decoy.
        std::string decoyName = std::string(filter_names::kStart) + "X";
        if (decoy) host.AddFilter(BuiltinFilterTable(BuiltinKind::PassThrough, decoyName.c_str()));
        host.AddFilter(BuiltinFilterTable(BuiltinKind::Invert));
        // Loaded last, which makes its result the one that results.back() reads.
        HostedFilter* apply = host.LoadPlugin(ApplyLibraryPath());
        ASSERT_NE(apply, nullptr);
        host.InitAll();
        HostFrame frame(6, 4, 6, 4);
        FillUsualPixels(frame, 8);
        const std::vector<PixelYc> filtered = Inverted(frame);
        const std::vector<int32_t> results = host.RunChain(frame);
        EXPECT_EQ(results.back(), 0) << "the apply filter reports 0 while unbound";
        EXPECT_TRUE(SamePixels(frame.pixels, filtered));
    }
}
}  // namespace
