// The apply filter: binding to the start filter, and the four ways it puts
// saved pixels back.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "apply/apply_callbacks.h"
#include "apply/apply_library.h"
#include "apply/kernels/blend_row.h"
#include "apply/range_apply.h"
#include "apply/start_filter_lookup.h"
#include "pair/start_controls.h"
#include "testhost/native/native_system_control.h"
#include "start/kernels/mask_preview.h"
#include "start/range_state_writer.h"
#include "start/start_library.h"
#include "start/start_callbacks.h"
#include "tests/support/chain_cases.h"
#include "tests/support/filter_names.h"
#include "tests/support/range_model.h"
#include "tests/support/table_expectations.h"
#include "tests/support/test_host.h"

namespace {
using namespace start_controls;


// Drives the apply filter at three depths: chains of the start filter, a builtin filter and the
// apply filter through a host, single ApplyRange calls on hand-built range blocks, and the two
// plain blend rows on one pixel. In the chains, the start filter saves the frame first, the middle
// filter changes it, and the apply filter then puts saved pixels back as the shared range block
// says. StartLibrary and ApplyLibrary outlive a test, so tests that use them reset state that
// could leak into the next one. Expected pixels come from the Model functions or from worked
// numbers.
TEST(ApplyRegistration, Table) { ExpectApplyTable(*ApplyFilterTable()); }

// Both libraries read no environment: InitFilter takes the best kernels this CPU runs.
TEST(KernelChoice, InitFilterTakesTheBestLevelTheCpuRuns) {
    // The checks below read both libraries straight after this line, so making the pair has to
    // have run InitFilter already.
    PairHost pair = PairHost::Make();
    const KernelLevel best = SupportedKernelLevel();
    // With Plain as the best level, the comparisons below could not tell a choice made by CPU from
    // the plain kernels. The test therefore needs a CPU that runs something better.
    EXPECT_NE(best, KernelLevel::Plain);
    const ApplyKernels chosen = SelectApplyKernels(best);
    EXPECT_EQ(ApplyLibrary.Kernels.blend.whiteKept, chosen.blend.whiteKept);
    EXPECT_EQ(ApplyLibrary.Kernels.blend.whiteRestored, chosen.blend.whiteRestored);
    EXPECT_EQ(ApplyLibrary.Kernels.restore.row, chosen.restore.row);
    EXPECT_EQ(ApplyLibrary.Kernels.restore.streamedRow, chosen.restore.streamedRow);
    EXPECT_EQ(StartLibrary.MaskPreviewRow, SelectMaskPreviewRow(best));
    ResetStartLibrary();
}

// Holds a bare Host to which a test adds filters one by one, because the order in the host's list
// and the moment of InitFilter are what these tests vary.
class StartFilterLookupTest : public ::testing::Test {
protected:
    // Resetting here as well as in TearDown matters because tests outside this fixture reset at
    // most the start library, so a binding in ApplyLibrary could still point at a record of a host
    // that is gone.
    void SetUp() override {
        ResetStartLibrary();
        ResetApplyLibrary();
        host = std::make_unique<Host>();
    }
    void TearDown() override {
        // The host still exists here, since the fixture's members are destroyed only after
        // TearDown. The libraries thus drop their state before the records and windows it may
        // refer to go away.
        ResetStartLibrary();
        ResetApplyLibrary();
    }
    HostedFilter* AddApply() { return host->AddFilter(*ApplyFilterTable()); }
    HostedFilter* AddStart() { return host->AddFilter(*StartFilterTable()); }
    HostedFilter* AddNamed(const std::string& name) {
        // The filter table gets a bare pointer to the name's characters. Each string has its own
        // heap object so that the pointer stays good when the vector grows: moving a short string
        // would move its characters too.
        names.push_back(std::make_unique<std::string>(name));
        return host->AddFilter(BuiltinFilterTable(BuiltinKind::PassThrough, names.back()->c_str()));
    }
    std::unique_ptr<Host> host;
    std::vector<std::unique_ptr<std::string>> names;
};

TEST_F(StartFilterLookupTest, BindsTheFirstFilterWithTheExactName) {
    AddNamed(std::string(filter_names::kStart) + "2");   // one more character
    AddNamed(std::string(filter_names::kStart, 10));     // one character less
    // Apply is listed ahead of both start filters, so the lookup has to go on past its own entry,
    // and past the two near misses, before it finds a match.
    HostedFilter* apply = AddApply();
    HostedFilter* first = AddStart();
    HostedFilter* second = AddStart();
    host->InitFilter(apply);
    EXPECT_EQ(ApplyLibrary.StartFilterRecord, &first->record);
    EXPECT_NE(ApplyLibrary.StartFilterRecord, &second->record);
    EXPECT_EQ(ApplyLibrary.StartFilterWindow, first->record.settingsWindow);
    // The activity word is 0 after a reset and becomes 1 once the start filter answers. Seeing 1
    // here shows that a single InitFilter call both binds and asks.
    EXPECT_EQ(StartLibrary.Range.Block().activity, 1) << "the start filter answered the query at InitFilter";
}

TEST_F(StartFilterLookupTest, WithoutAStartFilterFramesPassUntouchedAndZeroIsReported) {
    AddNamed(std::string(filter_names::kStart) + " ");
    HostedFilter* apply = AddApply();
    // Called through the record rather than the host so that the return value can be seen: finding
    // no start filter does not make InitFilter fail.
    EXPECT_EQ(apply->record.initFilter(&apply->record), 1);
    EXPECT_EQ(ApplyLibrary.StartFilterRecord, nullptr);
    EXPECT_EQ(ApplyLibrary.StartFilterWindow, nullptr);
    HostFrame frame(3, 3, 3, 3);
    // The middle pixel of the 3 x 3 frame gets three different values, so a frame that was cleared
    // or had its components mixed up would not compare equal.
    frame.pixels[4] = PixelYc{7, 8, 9};
    const std::vector<PixelYc> before = frame.pixels;
    EXPECT_EQ(host->ProcessFrame(apply, frame), 0);
    EXPECT_TRUE(SamePixels(frame.pixels, before));
}

TEST_F(StartFilterLookupTest, AStartFilterListedLaterIsBoundOnlyByTheNextInitFilter) {
    HostedFilter* apply = AddApply();
    host->InitFilter(apply);
    AddStart();
    HostFrame frame(2, 2, 2, 2);
    // The start filter is in the list by now, yet the frame still reports 0: processing a frame
    // uses the binding and does not search again. The same frame reports 1 once InitFilter has
    // been repeated.
    EXPECT_EQ(host->ProcessFrame(apply, frame), 0);
    host->InitFilter(apply);
    EXPECT_NE(ApplyLibrary.StartFilterRecord, nullptr);
    EXPECT_EQ(host->ProcessFrame(apply, frame), 1);
}

TEST_F(StartFilterLookupTest, AsksAgainOnEachFrameUntilTheStartFilterAnswers) {
    HostedFilter* start = AddStart();
    HostedFilter* apply = AddApply();
    auto* window = static_cast<NativeWindow*>(start->record.settingsWindow);
    NativeWindowProcedure answering = window->procedure;
    // Without a procedure the window still exists and the filter still has its name. That
    // separates the two steps: the binding below succeeds although the query gets no answer.
    window->procedure = nullptr;  // a window that does not answer yet
    host->InitAll();
    EXPECT_EQ(ApplyLibrary.StartFilterRecord, &start->record);
    EXPECT_EQ(StartLibrary.Range.Block().activity, 0) << "no answer at InitFilter";

    // A saved frame, and a later one that differs in every pixel: the empty rectangle with
    // check box 0 on puts every saved pixel back once the answer comes.
    HostFrame saved(2, 2, 2, 2), frame(2, 2, 2, 2);
    // Saved lumas run from 100 to 103 and the later frame's from 900 to 903, with other chroma as
    // well, so one pixel left unrestored or restored too early shows up.
    for (size_t i = 0; i < saved.pixels.size(); ++i) {
        saved.pixels[i] = PixelYc{int16_t(100 + i), 1, 2};
        frame.pixels[i] = PixelYc{int16_t(900 + i), 3, 4};
    }
    // Only the start filter runs on this frame. It leaves the snapshot that the apply filter must
    // put back later, and taking it does not depend on the window answering.
    host->ProcessFrame(start, saved);
    const std::vector<PixelYc> unanswered = frame.pixels;
    // The result is 1 although nothing is restored. In these tests 0 goes with having no start
    // filter bound, not with a query left unanswered.
    EXPECT_EQ(host->ProcessFrame(apply, frame), 1);
    EXPECT_TRUE(SamePixels(frame.pixels, unanswered)) << "no answer: the frame is left alone";
    window->procedure = answering;
    // No InitFilter comes between the two frames: the query goes out again with the frame, so a
    // window that starts answering takes effect at once.
    EXPECT_EQ(host->ProcessFrame(apply, frame), 1);
    EXPECT_TRUE(SamePixels(frame.pixels, saved.pixels)) << "the frame's own answer is read";
}

// The chain start → filter → apply against the per-pixel model, in the cases the DLLs run under wine too.
class RectangleChainTest : public ::testing::TestWithParam<RectangleChainCase> {};

TEST_P(RectangleChainTest, MatchesTheModel) {
    // The middle filter inverts, which makes a pixel put back from the snapshot differ from a
    // filtered one in nearly all cases.
    PairHost pair = PairHost::Make({BuiltinKind::Invert});
    ExpectRectangleChainCase(*pair.host, pair.start, GetParam(), 7);
    ResetStartLibrary();
}

// The case names become test names unchanged, so they have to be unique and made of letters,
// digits and underscores only, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Cases, RectangleChainTest, ::testing::ValuesIn(RectangleChainCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Each case makes restoring impossible or unwanted in its own way. The expected frame is the
// middle filter's output with nothing put back.
TEST(ApplyCases, PreviewOrNoSnapshotOrStartSwitchedOffLeaveTheFrameAlone) {
    struct Case {
        const char* name;
        void (*arrange)(PairHost& pair, HostFrame& frame);
    };
    const Case cases[] = {
        // A snapshot of another frame exists: an apply filter that ignored the preview would restore from it.
        {"preview on after a snapshot",
         [](PairHost& pair, HostFrame&) {
             // Lumas here fall from 3000 to 2250, while the tested frame's run from 0 to 1500. The
             // ranges do not meet, so a restore from this older snapshot cannot pass for the right
             // pixels.
             HostFrame earlier(4, 4, 4, 4);
             for (size_t i = 0; i < earlier.pixels.size(); ++i) earlier.pixels[i].y = int16_t(3000 - i * 50);
             pair.host->RunChain(earlier);
             // A failing ASSERT leaves only this lambda. The case would go on with the preview box
             // still off, and the message here tells why it then fails.
             ASSERT_NE(StartLibrary.Range.Block().snapshot, nullptr);
             pair.host->SetCheck(pair.start, kCheckPreview, 1);
         }},
        {"no memory for the snapshot",
         [](PairHost&, HostFrame&) { native_system::RefuseMemory(kNativeSharedMemory, 0); }},
        {"start filter switched off after a snapshot",
         [](PairHost& pair, HostFrame& frame) {
             pair.host->RunChain(frame);  // a snapshot exists
             pair.host->SetActive(pair.start, false);
         }},
    };
    for (const Case& c : cases) {
        PairHost pair = PairHost::Make({BuiltinKind::Invert});
        // A 2 x 2 rectangle in a 4 x 4 frame leaves pixels both inside and outside it, so a
        // restore on either side would change something.
        pair.host->SetTrack(pair.start, kTrackWidth, 2);
        pair.host->SetTrack(pair.start, kTrackHeight, 2);
        HostFrame frame(4, 4, 4, 4);
        for (size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i].y = int16_t(i * 100);
        c.arrange(pair, frame);
        // Copied after arrange and not before, because the last case has already run the chain
        // over this frame and changed its pixels.
        HostFrame expected = frame;
        pair.host->ProcessFrame(pair.start, expected);  // the preview's drawing, if any
        expected.pixels = ModelInvertFilter(expected.pixels, 4, 4, 4);
        pair.host->RunChain(frame);
        EXPECT_TRUE(SamePixels(frame.pixels, expected.pixels)) << c.name;
        // The refusal is a setting of the native system, not of the pair. Left on, it would starve
        // the next case when its own pair is made and run.
        native_system::AllowAllMemory();
        ResetStartLibrary();
    }
}

// The mask pointer picks between restore and blend, and check box 0 picks the side. The sizes and
// the snapshot stay zero throughout, so the choice cannot depend on them.
TEST(ApplyCases, ChoosesByMaskAndCheckBoxZero) {
    PixelYc mask{};
    RangeStateBlock range{};
    EXPECT_EQ(ChooseApplyCase(range), ApplyCase::InsideRestore);
    range.keepInside = 1;
    EXPECT_EQ(ChooseApplyCase(range), ApplyCase::OutsideRestore);
    range.mask = &mask;
    EXPECT_EQ(ChooseApplyCase(range), ApplyCase::WhiteKeptBlend);
    range.keepInside = 0;
    EXPECT_EQ(ChooseApplyCase(range), ApplyCase::WhiteRestoredBlend);
}

// One mask weight m out of 4096 with a frame value f and a saved value s. Keeping white gives
// f*m/4096 + s*(4096-m)/4096; restoring white swaps the two weights.
struct BlendCase {
    int16_t m, f, s, whiteKept, whiteRestored;
};

// For m 2048 and f = s = 1, each product is 2048/4096 and truncates to 0, so the sum is 0; adding
// first would give 1. For -1 a shift rounding down would give -2. For m 4095 and -100 the parts
// are -99 and 0.
TEST(BlendArithmetic, EachProductTruncatesTowardZeroOnItsOwn) {
    const BlendCase cases[] = {
        {2048, 1, 1, 0, 0},        // each half of 1 truncates to 0
        {2048, -1, -1, 0, 0},      // not -2
        {4095, -100, -100, -99, -99},
        {4096, 123, -7, 123, -7},  // white keeps the frame / puts the saved value back
        {0, 123, -7, -7, 123},
        {4096, 32767, -32768, 32767, -32768},
        {-4096, 1000, 0, -1000, 2000},  // weights are not clamped
        {8192, 30000, 0, int16_t(60000 - 65536), -30000},  // low 16 bits kept
    };
    for (const BlendCase& c : cases) {
        // Only the mask's first component carries the weight. The other two are 0, so a blend that
        // took the chroma weight from them would give the saved value in the white-kept row.
        PixelYc frame{c.f, c.f, c.f}, saved{c.s, c.s, c.s}, mask{c.m, 0, 0};
        PixelYc kept = frame, restored = frame;
        BlendRowGuess guess;
        BlendWhiteKeptRowPlain(&kept, &saved, &mask, 1, guess);
        BlendWhiteRestoredRowPlain(&restored, &saved, &mask, 1, guess);
        EXPECT_EQ(kept.y, c.whiteKept) << "m " << c.m << " f " << c.f << " s " << c.s;
        EXPECT_EQ(kept.cr, c.whiteKept);
        EXPECT_EQ(restored.y, c.whiteRestored) << "m " << c.m << " f " << c.f << " s " << c.s;
        // Ties the model to the same hand-worked numbers, so the tests that compare against the
        // model rest on checked arithmetic.
        EXPECT_EQ(ModelMix(c.m, c.f, c.s), c.whiteKept);
    }
}

// Both blends over a mask rectangle that starts inside and reaches past the frame.
TEST(BlendCases, MatchTheModelAndStopAtTheFramesEdge) {
    for (bool keepInside : {true, false}) {
        // The mask would cover columns 5 to 10 and rows 3 to 8, but the frame ends at column 8 and
        // row 6, so only 4 x 4 of its 6 x 6 pixels apply. The stride of 12 leaves three spare
        // pixels after each row, where a write past the edge would show.
        const int width = 9, height = 7, stride = 12;
        const int x = 5, y = 3, maskWidth = 6, maskHeight = 6;
        // The fixed seed inside the loop gives both settings of keepInside the same pixels, and a
        // failure can be repeated.
        std::mt19937 random(11);
        std::vector<PixelYc> saved(size_t(stride) * height), filtered(saved.size()),
            mask(size_t(maskWidth) * maskHeight);
        for (auto& p : saved) p = PixelYc{int16_t(random()), int16_t(random()), int16_t(random())};
        for (auto& p : filtered) p = PixelYc{int16_t(random()), int16_t(random()), int16_t(random())};
        // The remainder by 4097 makes weights from 0 to 4096 with both ends possible, so fully
        // kept and fully restored pixels can occur among the mixed ones.
        for (auto& p : mask) p = PixelYc{int16_t(random() % 4097), 0, 0};
        RangeStateBlock range{};
        range.keepInside = keepInside, range.maxWidth = stride, range.maxHeight = height;
        // With a mask set, right and bottom hold the mask's width and height, here 6 and 6, and
        // not the far edges 11 and 9.
        range.left = x, range.top = y, range.right = maskWidth, range.bottom = maskHeight;
        range.snapshot = saved.data(), range.mask = mask.data();
        std::vector<PixelYc> frame = filtered;
        ApplyRange(range, ApplyFrame{frame.data(), width, height, stride}, ApplyKernels{});
        ModelRegion region;
        region.x = x, region.y = y, region.width = maskWidth, region.height = maskHeight;
        region.keepInside = keepInside, region.mask = &mask;
        EXPECT_TRUE(SamePixels(frame, ModelApply(saved, filtered, width, height, stride, region))) << keepInside;
    }
}

// Keeping white means that whatever lies outside the mask is restored. A mask with no rows has
// everything outside it, so the whole frame becomes the saved one.
TEST(BlendCases, MaskHeightZeroRestoresEveryRowWhenWhiteIsKept) {
    std::vector<PixelYc> saved(16, PixelYc{1, 2, 3}), frame(16, PixelYc{9, 9, 9});
    // Its address alone selects the blend, since a null mask would mean rectangle mode. With zero
    // rows no mask pixel is needed.
    PixelYc unusedMask{};
    RangeStateBlock range{};
    range.keepInside = 1, range.maxWidth = 4, range.maxHeight = 4, range.left = 1, range.top = 1;
    range.right = 2, range.bottom = 0, range.snapshot = saved.data(), range.mask = &unusedMask;
    ApplyRange(range, ApplyFrame{frame.data(), 4, 4, 4}, ApplyKernels{});
    EXPECT_TRUE(SamePixels(frame, saved));
}

// A frame larger than the snapshot: nothing outside the saved pixels is read,
// and pixels without a saved counterpart keep the filtered value.
TEST(ApplyBounds, AFrameLargerThanTheSnapshotReadsOnlyTheSnapshot) {
    const int savedWidth = 4, savedHeight = 3, width = 7, height = 6;
    struct Case {
        const char* name;
        bool keepInside, mask;
        int32_t right, bottom;  // the rectangle's far edges, or the mask's size
    };
    // Starting from 1,1, the edges at 9 and the mask of 10 x 10 reach past both the 4 x 3 snapshot
    // and the 7 x 6 frame, so each way has to stop at the smaller bounds by itself.
    const Case cases[] = {
        {"inside restore", false, false, 9, 9},
        {"outside restore", true, false, 9, 9},
        {"white-restored blend", false, true, 10, 10},
        {"white-kept blend", true, true, 10, 10},
    };
    for (const Case& c : cases) {
        // The snapshot is its own allocation so that ASan sees any read past it.
        std::vector<PixelYc> saved(size_t(savedWidth) * savedHeight, PixelYc{1, 1, 1});
        std::vector<PixelYc> frame(size_t(width) * height, PixelYc{5, 5, 5});
        // Half weight makes any blend visible: even 5 mixed with 5 gives 2 + 2 = 4 after
        // truncation, so a pixel touched outside the snapshot cannot stay at 5.
        std::vector<PixelYc> mask(size_t(10) * 10, PixelYc{2048, 0, 0});
        RangeStateBlock range{};
        range.keepInside = c.keepInside, range.maxWidth = savedWidth, range.maxHeight = savedHeight;
        range.left = 1, range.top = 1, range.right = c.right, range.bottom = c.bottom;
        range.snapshot = saved.data();
        range.mask = c.mask ? mask.data() : nullptr;
        ApplyRange(range, ApplyFrame{frame.data(), width, height, width}, ApplyKernels{});
        for (int r = 0; r < height; ++r)
            for (int col = 0; col < width; ++col) {
                // Pixels with a saved counterpart may rightly change and are skipped. The rest,
                // from row 3 down or from column 4 on, must still hold 5.
                if (r < savedHeight && col < savedWidth) continue;
                EXPECT_EQ(frame[size_t(r) * width + col].y, 5) << c.name;
            }
    }
}
}  // namespace

namespace {
// Once the buffers fit, frames of the same size take no memory in any mode.
TEST(PerFrameWork, AllocatesNothingOnceTheBuffersFit) {
    PairHost pair = PairHost::Make({BuiltinKind::Grey});
    pair.host->SetTrack(pair.start, kTrackWidth, 5);
    pair.host->SetTrack(pair.start, kTrackHeight, 4);
    std::vector<PixelYc> mask(5 * 4, PixelYc{2048, 0, 0});
    HostFrame frame(16, 9, 20, 9);
    pair.host->RunChain(frame);
    // Counted after one whole chain, so what the first frame needed is part of the baseline and
    // only later growth counts.
    const size_t shared = native_system::AllocationCount(kNativeSharedMemory);
    const size_t temporary = native_system::AllocationCount(kNativeTemporaryMemory);
    for (int keepInside : {0, 1}) {
        pair.host->SetCheck(pair.start, kCheckInsideOnly, keepInside, false);
        for (int preview : {0, 1}) {
            pair.host->SetCheck(pair.start, kCheckPreview, preview, false);
            for (int frameNumber = 0; frameNumber < 3; ++frameNumber) pair.host->RunChain(frame);
        }
    }
    // Mask mode, with a mask put in place through the start filter's own buffer.
    PixelYc* maskBuffer = StartLibrary.Range.ReserveMaskFor(RegionTracks{0, 0, 5, 4});
    ASSERT_NE(maskBuffer, nullptr);
    ASSERT_EQ(mask.size(), 5u * 4u);
    // The order is reserve, fill, publish: the range words should not describe a mask before its 5
    // x 4 pixels are in the buffer.
    std::memcpy(maskBuffer, mask.data(), mask.size() * sizeof(PixelYc));
    StartLibrary.Range.PublishMask(5, 4);
    // The false sets the box without calling UpdateSettings, which would go by the slot's bitmap
    // file instead of the mask put in place above.
    pair.host->SetCheck(pair.start, kCheckBitmap, 1, false);
    const size_t sharedWithMask = native_system::AllocationCount(kNativeSharedMemory);
    // The mask takes exactly one shared block. This also proves that the twelve rectangle-mode
    // chains before it took none.
    EXPECT_EQ(sharedWithMask, shared + 1);
    for (int keepInside : {0, 1}) {
        pair.host->SetCheck(pair.start, kCheckInsideOnly, keepInside, false);
        for (int preview : {0, 1}) {
            pair.host->SetCheck(pair.start, kCheckPreview, preview, false);
            for (int frameNumber = 0; frameNumber < 3; ++frameNumber) pair.host->RunChain(frame);
        }
    }
    EXPECT_EQ(native_system::AllocationCount(kNativeSharedMemory), sharedWithMask);
    // Temporary memory is held against the count from before mask mode, so neither placing the
    // mask nor the frames using it may take any.
    EXPECT_EQ(native_system::AllocationCount(kNativeTemporaryMemory), temporary);
    ResetStartLibrary();
}
}  // namespace
