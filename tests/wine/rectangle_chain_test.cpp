// The real DLLs in our host's chain under wine: rectangle mode against the model.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "pair/start_controls.h"
#include "testhost/emulator/builtin_filters.h"
#include "testhost/emulator/colour_conversion.h"
#include "testhost/emulator/host.h"
#include "tests/support/filter_names.h"
#include "tests/support/range_model.h"
#include "tests/wine/wine_test_support.h"

namespace {
using namespace start_controls;


// The standard fixes the output of mt19937 for a given seed, so a failing frame comes back the
// same on the next run.
void FillRandom(HostFrame& frame, unsigned seed) {
    std::mt19937 random(seed);
    // The first component runs from 0 to 4096, the other two from -512 to 511. The cast to int
    // comes before the subtraction, which would wrap in unsigned arithmetic.
    for (auto& p : frame.pixels)
        p = PixelYc{int16_t(random() % 4097), int16_t(int(random() % 1024) - 512), int16_t(int(random() % 1024) - 512)};
}

// What the invert filter in the middle of the chain makes of a frame.
std::vector<PixelYc> Inverted(const HostFrame& frame) {
    return ModelInvertFilter(frame.pixels, frame.info.width, frame.info.height, frame.info.maxWidth);
}

// A host with the start filter, the invert filter and the apply filter, in that order, since the
// apply filter has to see what the middle one made of the frame. gtest's ASSERT macros cannot be
// used in a constructor, so the tests check both pointers themselves.
struct Chain {
    Host host;
    HostedFilter* start = nullptr;
    HostedFilter* apply = nullptr;

    Chain() {
        start = host.LoadPlugin(StartLibraryPath());
        host.AddFilter(BuiltinFilterTable(BuiltinKind::Invert));
        apply = host.LoadPlugin(ApplyLibraryPath());
        host.InitAll();
    }
    ~Chain() { host.ExitAll(); }
    // With keepInside the filter's effect stays inside the rectangle and the outside is restored;
    // without it the inside is restored.
    void Region(int x, int y, int w, int h, bool keepInside) {
        host.SetTrack(start, kTrackX, x);
        host.SetTrack(start, kTrackY, y);
        host.SetTrack(start, kTrackWidth, w);
        host.SetTrack(start, kTrackHeight, h);
        host.SetCheck(start, kCheckInsideOnly, keepInside ? 1 : 0);
    }
};

struct RectangleCase {
    const char* name;
    int x, y, w, h;
    int width, height, stride;
};

// Columns after the name: x, y, w, h of the rectangle, then width, height and stride of the frame.
// The case reaching past the frame asks for columns 15 to 54 of a frame 20 wide, so 15 to 19
// remain. The last case has 13 visible columns in rows of 21, and its rectangle must stop at
// column 12.
const RectangleCase kRectangleCases[] = {
    {"middle", 5, 3, 7, 5, 20, 12, 20},
    {"at the left and top edges", 0, 0, 6, 4, 20, 12, 20},
    {"reaching the right and bottom edges", 14, 8, 6, 4, 20, 12, 20},
    {"reaching past the frame", 15, 9, 40, 40, 20, 12, 20},
    {"width 0", 6, 2, 0, 6, 20, 12, 20},
    {"height 0", 6, 2, 6, 0, 20, 12, 20},
    {"x beyond w", 20, 2, 4, 4, 20, 12, 20},
    {"y beyond h", 2, 12, 4, 4, 20, 12, 20},
    {"frame narrower than its stride", 3, 2, 30, 5, 13, 9, 21},
};

TEST(RectangleChain, InsideAndOutsideRestoreMatchTheModel) {
    // One chain serves all 18 runs, nine cases with both settings, so state left by an earlier
    // rectangle or frame size would show up as a mismatch. Each run has its own seed.
    Chain chain;
    ASSERT_TRUE(chain.start && chain.apply);
    unsigned seed = 1;
    for (const RectangleCase& c : kRectangleCases) {
        for (bool keepInside : {true, false}) {
            chain.Region(c.x, c.y, c.w, c.h, keepInside);
            HostFrame frame(c.width, c.height, c.stride, c.height);
            FillRandom(frame, seed++);
            const std::vector<PixelYc> saved = frame.pixels;
            const std::vector<PixelYc> filtered = Inverted(frame);
            // One result per filter, in chain order.
            EXPECT_EQ(chain.host.RunChain(frame), (std::vector<int32_t>{1, 1, 1}));
            ModelRegion region;
            region.x = c.x, region.y = c.y, region.width = c.w, region.height = c.h, region.keepInside = keepInside;
            const std::vector<PixelYc> expected = ModelApply(saved, filtered, c.width, c.height, c.stride, region);
            EXPECT_TRUE(SamePixels(frame.pixels, expected))
                << c.name << (keepInside ? ", outside restore" : ", inside restore");
        }
    }
}

// The pixels beside the rectangle's edges, named as a user would check them.
TEST(RectangleChain, OutsideRestoreEdgesFallWhereTheRectangleSays) {
    Chain chain;
    ASSERT_TRUE(chain.start && chain.apply);
    // right and bottom are the first column and row past the rectangle: 4 + 5 = 9 and 3 + 4 = 7,
    // so columns 4 to 8 and rows 3 to 6 keep the inverted pixels.
    const int x = 4, y = 3, w = 5, h = 4, right = x + w, bottom = y + h;
    chain.Region(x, y, w, h, true);
    HostFrame frame(16, 12, 16, 12);
    FillRandom(frame, 99);
    const std::vector<PixelYc> saved = frame.pixels;
    chain.host.RunChain(frame);
    // 16 is the stride and 6 the size in bytes of a pixel's three 16-bit values. A pixel that
    // inversion leaves unchanged would also count as restored; the fixed seed keeps the outcome
    // the same on each run.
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
    ASSERT_TRUE(chain.start && chain.apply);
    const int width = 18, height = 10, stride = 20;
    chain.Region(12, 6, 9, 9, true);  // right and bottom edges fall outside the frame
    chain.host.SetCheck(chain.start, kCheckPreview, 1);
    HostFrame frame(width, height, stride, height);
    FillRandom(frame, 5);
    HostFrame expected = frame;
    ModelRegion region;
    region.x = 12, region.y = 6, region.width = 9, region.height = 9;
    // The rectangle spans columns 12 to 20 and rows 6 to 14, so only its top edge, columns 12 to
    // 17, and its left edge, rows 6 to 9, fall in the frame. The loop runs to width and not
    // stride, so the two spare columns get no outline.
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
    ASSERT_TRUE(chain.start && chain.apply);
    chain.Region(2, 2, 3, 3, true);
    HostFrame frame(8, 8, 8, 8);
    FillRandom(frame, 3);
    chain.host.RunChain(frame);  // a snapshot exists from this frame
    chain.host.SetActive(chain.start, false);
    // New pixels, so that anything restored from the first frame's snapshot would differ from the
    // expected result.
    FillRandom(frame, 4);
    const std::vector<PixelYc> filtered = Inverted(frame);
    // Two results, since the start filter no longer runs; the apply filter still reports 1.
    EXPECT_EQ(chain.host.RunChain(frame), (std::vector<int32_t>{1, 1}));
    EXPECT_TRUE(SamePixels(frame.pixels, filtered));
}

TEST(RectangleChain, WithoutTheStartFilterOrWithADecoyNothingIsBound) {
    for (bool decoy : {false, true}) {
        Host host;
        // The real name with one letter added, which a search comparing only the beginning of the
        // name would take for the start filter.
        std::string decoyName = std::string(filter_names::kStart) + "X";
        if (decoy) host.AddFilter(BuiltinFilterTable(BuiltinKind::PassThrough, decoyName.c_str()));
        host.AddFilter(BuiltinFilterTable(BuiltinKind::Invert));
        HostedFilter* apply = host.LoadPlugin(ApplyLibraryPath());
        ASSERT_NE(apply, nullptr);
        host.InitAll();
        HostFrame frame(6, 4, 6, 4);
        FillRandom(frame, 8);
        const std::vector<PixelYc> filtered = Inverted(frame);
        const std::vector<int32_t> results = host.RunChain(frame);
        // The apply filter was added last, so back() is its result with or without the decoy in
        // front.
        EXPECT_EQ(results.back(), 0) << "the apply filter reports 0 while unbound";
        EXPECT_TRUE(SamePixels(frame.pixels, filtered));
    }
}
}  // namespace
