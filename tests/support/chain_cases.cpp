/*
 * Runs the filter chain on generated frames and holds the result against a model pixel by pixel,
 * for tables of rectangles and of settings changes. Both table runners go through
 * ChainMatchesModel, which works out the expected frame from a copy taken before the chain ran.
 * The rectangle cases let UpdateSettings follow each track change. The call-order cases hold it
 * back, so that a frame can run while the tracks and the published block disagree. Both leave the
 * start filter with the last settings they gave it.
 */
#include "tests/support/chain_cases.h"

#include <random>
#include <sstream>

#include "pair/start_controls.h"
#include "tests/support/random_pixels.h"

using namespace start_controls;

// With notify on, UpdateSettings runs four times, and the first three runs see new tracks mixed
// with former ones.
void SetRegion(Host& host, HostedFilter* start, int32_t x, int32_t y, int32_t width, int32_t height, bool notify) {
    host.SetTrack(start, kTrackX, x, notify);
    host.SetTrack(start, kTrackY, y, notify);
    host.SetTrack(start, kTrackWidth, width, notify);
    host.SetTrack(start, kTrackHeight, height, notify);
}

// The same seed gives the same frame again, so a failure can be repeated. The remainder becomes an
// int before 512 is taken off, as the subtraction would otherwise be unsigned: 0 gives -512 and
// 1023 gives 511.
void FillUsualPixels(HostFrame& frame, uint32_t seed) {
    std::mt19937 random(seed);
    for (PixelYc& p : frame.pixels)
        p = PixelYc{int16_t(random() % 4097), int16_t(int(random() % 1024) - 512), int16_t(int(random() % 1024) - 512)};
}

namespace {
std::string Describe(const PixelYc& p) {
    std::ostringstream text;
    text << "{" << p.y << ", " << p.cb << ", " << p.cr << "}";
    return text.str();
}

// The first pixel where the two differ, or success.
::testing::AssertionResult SameFrame(const std::vector<PixelYc>& actual, const std::vector<PixelYc>& expected,
                                     int32_t stride) {
    // Sizes come first, since the loop indexes both vectors by the length of actual.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " pixels, " << expected.size() << " expected";
    // The whole buffer counts, with the columns between the frame's width and its stride, so a
    // stray write into the padding shows. With a stride of 20, index 47 is reported as row 2,
    // column 7.
    for (size_t i = 0; i < actual.size(); ++i)
        if (!SamePixel(actual[i], expected[i]))
            return ::testing::AssertionFailure() << "row " << i / size_t(stride) << ", column " << i % size_t(stride)
                                                 << ": " << Describe(actual[i]) << ", the model "
                                                 << Describe(expected[i]);
    return ::testing::AssertionSuccess();
}

std::vector<PixelYc> MaskOf(const RangeStateBlock& range) {
    // No mask, or a side of 0 or less, gives an empty vector; a negative side cast to size_t would
    // become a huge length. The mask's rows follow each other without a stride.
    if (!range.mask || range.right <= 0 || range.bottom <= 0) return {};
    return std::vector<PixelYc>(range.mask, range.mask + size_t(range.right) * size_t(range.bottom));
}
}  // namespace

::testing::AssertionResult ChainMatchesModel(Host& host, HostFrame& frame, const ModelRegion& region) {
    const FrameInfo& info = frame.info;
    // Copied before RunChain changes the frame in place: the model needs the untouched pixels both
    // to restore from and to invert.
    const std::vector<PixelYc> saved = frame.pixels;
    const std::vector<PixelYc> filtered = ModelInvertFilter(saved, info.width, info.height, info.maxWidth);
    const std::vector<int32_t> results = host.RunChain(frame);
    // The comparison takes exactly three results, so a host with a fourth filter in its chain
    // fails here even if each reports 1.
    if (results != std::vector<int32_t>{1, 1, 1}) {
        ::testing::AssertionResult failure = ::testing::AssertionFailure() << "the filters reported";
        for (int32_t result : results) failure << " " << result;
        return failure << ", not 1 1 1";
    }
    return SameFrame(frame.pixels, ModelApply(saved, filtered, info.width, info.height, info.maxWidth, region),
                     info.maxWidth);
}

const std::vector<RectangleChainCase>& RectangleChainCases() {
    // ReachingPastTheFrame starts at 15, 9 in a 20 x 12 frame, so 5 columns and 3 rows of its 40 x
    // 40 lie inside. IntoTheStridePastTheFramesWidth spans columns 2 to 10, of which 7 to 10 are
    // padding.
    static const std::vector<RectangleChainCase> cases = {
        {"Middle", 5, 3, 7, 5, 20, 12, 20},
        {"SmallFrameMiddle", 3, 2, 5, 4, 12, 9, 12},
        {"AtTheLeftAndTopEdges", 0, 0, 6, 4, 20, 12, 20},
        {"TheWholeFrame", 0, 0, 12, 9, 12, 9, 12},
        {"ReachingTheRightAndBottomEdges", 14, 8, 6, 4, 20, 12, 20},
        {"ReachingPastTheFrame", 15, 9, 40, 40, 20, 12, 20},
        {"FromInsidePastTheRightAndBottomEdges", 9, 7, 10, 10, 12, 9, 12},
        {"Width0", 6, 2, 0, 6, 20, 12, 20},
        {"SmallFrameWidth0", 4, 2, 0, 5, 12, 9, 12},
        {"Height0", 6, 2, 6, 0, 20, 12, 20},
        {"XAtTheFramesWidth", 20, 2, 4, 4, 20, 12, 20},
        {"SmallFrameXAtTheFramesWidth", 12, 1, 3, 3, 12, 9, 12},
        {"XBeyondTheFramesWidth", 13, 1, 3, 3, 12, 9, 12},
        {"YAtTheFramesHeight", 2, 12, 4, 4, 20, 12, 20},
        {"FrameNarrowerThanItsStride", 3, 2, 30, 5, 13, 9, 21},
        {"InsideAFrameNarrowerThanItsStride", 2, 1, 4, 3, 7, 5, 11},
        {"IntoTheStridePastTheFramesWidth", 2, 1, 9, 3, 7, 5, 11},
    };
    return cases;
}

void ExpectRectangleChainCase(Host& host, HostedFilter* start, const RectangleChainCase& c, uint32_t seed) {
    for (bool keepInside : {true, false}) {
        SetRegion(host, start, c.x, c.y, c.w, c.h);
        host.SetCheck(start, kCheckInsideOnly, keepInside ? 1 : 0);
        HostFrame frame(c.width, c.height, c.stride, c.height);
        // Each case uses two seeds, seed and seed + 1, so the two settings of check box 0 get
        // different frames.
        FillUsualPixels(frame, seed++);
        ModelRegion region;
        region.x = c.x, region.y = c.y, region.width = c.w, region.height = c.h, region.keepInside = keepInside;
        EXPECT_TRUE(ChainMatchesModel(host, frame, region))
            << c.name << (keepInside ? ", outside restore" : ", inside restore");
    }
}

const std::vector<CallOrderCase>& CallOrderCases() {
    static const std::vector<CallOrderCase> cases = {
        {"UntickedAndGrownThenFrame", 0, 600, 400, true},
        {"UntickedAndGrownThenUpdate", 0, 600, 400, false},
        {"GrownInMaskModeThenFrame", 1, 600, 400, true},
        {"UntickedAndShrunkThenFrame", 0, 4, 2, true},
    };
    return cases;
}

void ExpectCallOrderCase(const MaskChainUnderTest& chain, const CallOrderCase& c) {
    Host& host = *chain.host;
    HostedFilter* start = chain.start;
    const RangeStateBlock* range = chain.range();
    ASSERT_NE(range, nullptr);
    ASSERT_NE(range->mask, nullptr) << "the case starts in mask mode";
    // Kept as values, because range points at the block itself and its words are expected to
    // change later.
    const int32_t maskWidth = range->right, maskHeight = range->bottom;
    const std::vector<PixelYc> oldMask = chain.maskModel(maskWidth, maskHeight);
    ASSERT_TRUE(SameFrame(MaskOf(*range), oldMask, maskWidth)) << "the mask before the change";
    // Captures range by reference and reads the corner at each call, so it follows the pointer
    // fetched after UpdateSettings. The mask is only borrowed and must outlive the comparison;
    // null stands for the rectangle.
    auto region = [&](int32_t width, int32_t height, const std::vector<PixelYc>* mask) {
        ModelRegion r;
        r.x = range->left, r.y = range->top, r.width = width, r.height = height;
        r.keepInside = start->checkValues[size_t(kCheckInsideOnly)] != 0;
        r.mask = mask;
        return r;
    };
    // Large enough for the grown region, with a stride and rows beyond the frame.
    const int32_t frameWidth = 640, frameHeight = 480;
    auto expectFrame = [&](const ModelRegion& model, const char* why) {
        HostFrame frame(frameWidth, frameHeight, frameWidth + 8, frameHeight + 2);
        RandomPixels(7).Fill(frame.pixels.data(), int64_t(frame.pixels.size()));  // the blends' wraps too
        EXPECT_TRUE(ChainMatchesModel(host, frame, model)) << why;
    };

    host.SetTrack(start, kTrackWidth, c.width, false);
    host.SetTrack(start, kTrackHeight, c.height, false);
    host.SetCheck(start, kCheckBitmap, c.bitmap, false);
    // In UntickedAndGrownThenFrame the tracks already say 600 x 400 and check box 2 is off, yet
    // this frame must still use the old mask at its old size. The words and the buffer have to
    // change together, or the words would describe pixels the buffer does not hold.
    if (c.frameFirst) {
        expectFrame(region(maskWidth, maskHeight, &oldMask), "before UpdateSettings: the old mask");
        EXPECT_EQ(range->right, maskWidth);
        EXPECT_EQ(range->bottom, maskHeight);
        EXPECT_TRUE(SameFrame(MaskOf(*range), oldMask, maskWidth)) << "the mask the words describe";
    }
    host.UpdateSettings(start);
    // Fetched again, so nothing here relies on the block staying at one address.
    range = chain.range();
    ASSERT_NE(range, nullptr);
    if (c.bitmap == 0) {
        EXPECT_EQ(range->mask, nullptr);
        expectFrame(region(c.width, c.height, nullptr), "after UpdateSettings: the rectangle");
        return;
    }
    ASSERT_NE(range->mask, nullptr);
    // The sizes must match before the masks are compared, since MaskOf takes its length from these
    // words.
    ASSERT_EQ(range->right, c.width);
    ASSERT_EQ(range->bottom, c.height);
    const std::vector<PixelYc> newMask = chain.maskModel(c.width, c.height);
    EXPECT_TRUE(SameFrame(MaskOf(*range), newMask, c.width)) << "the rebuilt mask";
    expectFrame(region(c.width, c.height, &newMask), "after UpdateSettings: the rebuilt mask");
}
