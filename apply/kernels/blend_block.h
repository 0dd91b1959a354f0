// The two blends' row walks, written once over the lanes of the instruction
// set whose header (simd/fixed_point_sse2.h or simd/fixed_point_avx2.h) the
// including file put before this one; each such file instantiates them.
//
// Rows go in spans of 32 pixels, three cache lines of each buffer, in one of
// two walks that the last row's guess chooses (rows of a mask resemble their
// neighbours):
// - the plain walk blends every span, hinting all three streams ahead, and
//   tests the mask of none: smooth masks and short runs pay nothing for runs
//   (skipping runs of a few spans saved nothing measurable: the hardware fetches
//   the lines of short holes anyway, and each run's edges mispredict);
// - the run walk tests each span kTestAhead spans before it is reached: all Ys
//   exactly the weight that keeps the frame (left), all exactly the other one
//   (copied from the saved pixels), or neither (blended). Spans of uniform
//   runs of kShortestRun spans or more are left or copied from the run's first
//   span, and the frame's and saved lines each span needs, and only those, are
//   hinted as its test decides, so a long run costs only its mask's lines.
// Each walk ends by guessing the next row's. A blend over a uniform span gives
// the same pixels as leaving or copying it, so a wrong guess costs time only.
#pragma once

#include <cstdint>

#include "apply/kernels/blend_row.h"
#include "simd/prefetch.h"
#include "simd/row_blocks.h"

namespace {
constexpr int32_t kSpanPixels = 32;
constexpr int32_t kSpanBlocks = kSpanPixels / kLanes;
constexpr int32_t kSpanComponents = 3 * kSpanPixels;
constexpr int32_t kSpanLines = kSpanComponents * 2 / kCacheLineBytes;
// Spans of a uniform run before it is left or copied rather than blended.
constexpr int32_t kShortestRun = 4;
// Spans between a span's test and its blend, and between the hint of its mask
// and its test: at the blends' pace the frame's and saved lines hinted when
// the test decides (kShortestRun − 1 spans after it) arrive in time.
constexpr int32_t kTestAhead = 8;
constexpr int32_t kMaskAhead = kTestAhead + 8;
constexpr int32_t kPixelsAhead = kTestAhead - (kShortestRun - 1);
// The plain walk hints the frame's and saved lines as far ahead.
constexpr int32_t kPlainAhead = 7;
// Plain rows between probes for runs: a probe costs a few blocks' blend.
constexpr int32_t kRowsPerProbe = 4;
static_assert(kTestAhead + kShortestRun <= 32, "the tests' bit registers hold the runs around a span");

// kFrameFollowsWhite: the frame's value is weighted by m, the saved one by 4096 − m.
template <bool kFrameFollowsWhite>
[[gnu::always_inline]] inline void BlendBlock(int16_t* frame, const int16_t* saved, const int16_t* mask) {
    Lanes weights[3];
    SpreadMaskY(mask, weights);
    if (SpanOf(weights).inRange) {
#pragma GCC unroll 3
        for (int k = 0; k < 3; ++k) {
            const Lanes f = LoadLanes(frame + kLanes * k), s = LoadLanes(saved + kLanes * k);
            const Lanes byWhite = kFrameFollowsWhite ? f : s, byBlack = kFrameFollowsWhite ? s : f;
            const InRangeWeights w = SplitInRangeWeight(weights[k]);
            StoreLanes(frame + kLanes * k, AddLanes(ScaleLanesInRange(byWhite, w.whiteTimes16, w.whiteIsWhole),
                                                    ScaleLanesInRange(byBlack, w.blackTimes16, w.blackIsWhole)));
        }
        return;
    }
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
        const Lanes f = LoadLanes(frame + kLanes * k), s = LoadLanes(saved + kLanes * k);
        const Lanes byWhite = kFrameFollowsWhite ? f : s, byBlack = kFrameFollowsWhite ? s : f;
        StoreLanes(frame + kLanes * k,
                   AddLanes(ScaleLanes(byWhite, weights[k]), ScaleLanesByComplement(byBlack, weights[k])));
    }
}

// One span blended; also the policy of a row's partial spans, which run through scratch copies.
template <bool kFrameFollowsWhite>
struct BlendSpan {
    static constexpr int32_t kPixels = kSpanPixels;
    [[gnu::always_inline]] void operator()(int16_t* frame, const int16_t* saved, const int16_t* mask) const {
#pragma GCC unroll 4
        for (int b = 0; b < kSpanBlocks; ++b)
            BlendBlock<kFrameFollowsWhite>(frame + 3 * kLanes * b, saved + 3 * kLanes * b, mask + 3 * kLanes * b);
    }
};

// Whole lines past the cache where the span starts on one: the frame's old
// values are not needed. Off a line, plain stores.
[[gnu::always_inline]] inline void CopySpan(int16_t* frame, const int16_t* saved) {
    if (reinterpret_cast<uintptr_t>(frame) % kCacheLineBytes == 0) {
        StreamCopy<kSpanLines * kCacheLineBytes>(frame, saved);
        return;
    }
#pragma GCC unroll 12
    for (int k = 0; k < kSpanComponents / kLanes; ++k) StoreLanes(frame + kLanes * k, LoadLanes(saved + kLanes * k));
}

// The lines of span number span from row; past the row's end too, where the
// next row of an unclipped frame starts.
[[gnu::always_inline]] inline void HintSpan(const int16_t* row, int32_t span) {
#pragma GCC unroll 3
    for (int32_t line = 0; line < kSpanLines; ++line)
        PrefetchAhead(row, span * kSpanComponents * 2 + line * kCacheLineBytes);
}

// 1 when every Y of the blocks' mask is exactly value. The mask is read as it
// lies: register k of every block holds its Ys in the same lanes, so the
// blocks' differences are merged before the Y lanes are picked.
template <int32_t kBlocks>
[[gnu::always_inline]] inline uint32_t BlocksAreUniform(const int16_t* mask, int16_t value) {
    const Lanes target = BroadcastLanes(value);
    Lanes any = ZeroLanes();
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
        Lanes differ = XorLanes(LoadLanes(mask + kLanes * k), target);
#pragma GCC unroll 4
        for (int b = 1; b < kBlocks; ++b)
            differ = OrLanes(differ, XorLanes(LoadLanes(mask + 3 * kLanes * b + kLanes * k), target));
        any = OrLanes(any, AndLanes(differ, YLanes(k)));
    }
    return AllLanesZero(any) ? 1u : 0u;
}
[[gnu::always_inline]] inline uint32_t SpanIsUniform(const int16_t* mask, int16_t value) {
    return BlocksAreUniform<kSpanBlocks>(mask, value);
}
inline uint32_t BlockIsUniform(const int16_t* mask, int16_t value) { return BlocksAreUniform<1>(mask, value); }

// From bits of uniform spans (bit t: the span t before the newest tested), the
// bits of those that lie in a uniform run of kShortestRun spans or more.
inline uint32_t LongRunBits(uint32_t uniform) {
    uint32_t window = uniform;  // bit t: spans t to t + kShortestRun − 1 uniform
    for (int i = 1; i < kShortestRun; ++i) window &= uniform >> i;
    uint32_t inRun = window;
    for (int i = 1; i < kShortestRun; ++i) inRun |= window << i;
    return inRun;
}

// The run walk's tests, kTestAhead spans ahead of it: bit t of kept (back) is
// set when the span t before the newest tested is uniform at the weight that
// keeps the frame (brings the saved pixels back).
template <bool kFrameFollowsWhite>
struct SpanTests {
    static constexpr int16_t kFrameKept = kFrameFollowsWhite ? 4096 : 0;
    static constexpr int16_t kSavedBack = kFrameFollowsWhite ? 0 : 4096;
    const int16_t *frame, *saved, *mask;
    int32_t spans;  // whole spans in the row
    uint32_t kept = 0, back = 0;
    int32_t tested = 0;

    [[gnu::always_inline]] void TestNext() {
        kept <<= 1;
        back <<= 1;
        if (tested < spans) {  // taken but at a row's end: spans past it are mixed
            const int16_t* at = mask + kSpanComponents * tested;
            kept |= SpanIsUniform(at, kFrameKept);
            back |= SpanIsUniform(at, kSavedBack);
        }
        ++tested;
    }
    // The frame's and saved lines of the newest span whose run is known, as
    // the run decides; a span past the row hints as if blended. A line not
    // needed hints the mask's, already in the cache: no branch.
    [[gnu::always_inline]] void HintDecided() const {
        constexpr int32_t kDecided = kShortestRun - 1;
        const int32_t span = tested - 1 - kDecided;
        const uint32_t leave = LongRunBits(kept) >> kDecided & 1, copy = LongRunBits(back) >> kDecided & 1;
        HintSpan(leave | copy ? mask : frame, span);
        HintSpan(leave ? mask : saved, span);
    }
    // How the span kTestAhead before the newest tested goes.
    [[gnu::always_inline]] bool Left() const { return LongRunBits(kept) >> kTestAhead & 1; }
    [[gnu::always_inline]] bool Copied() const { return LongRunBits(back) >> kTestAhead & 1; }
    // 1 where that span starts a run that is left or copied.
    [[gnu::always_inline]] uint32_t StartsRun() const {
        const uint32_t runs = LongRunBits(kept) | LongRunBits(back);
        return runs >> kTestAhead & ~(runs >> (kTestAhead + 1)) & 1;
    }
};

// The run walk pays where the row had uniform runs over a quarter of its spans,
// kShortestRun spans long on average: fewer left or copied spans do not pay
// for the tests, and shorter runs cost their edges.
inline bool RunsPay(int32_t spans, int32_t inRuns, int32_t runs) {
    return inRuns > 0 && 4 * inRuns >= spans && inRuns >= kShortestRun * runs;
}

// After a plain walk: whether the row, probed at a few places, had uniform
// runs. Each probe tests the first blocks of two spans kShortestRun − 1 apart:
// both uniform at one weight is taken for a run. The row's mask lines are
// still in the cache.
inline bool ProbedRuns(const int16_t* mask, int32_t spans) {
    constexpr int32_t kProbes = 8, kApart = kShortestRun - 1;
    if (spans <= kApart) return false;
    int32_t found = 0;
    for (int32_t probe = 0; probe < kProbes; ++probe) {
        const int16_t* first = mask + kSpanComponents * ((spans - kApart) * probe / kProbes);
        const int16_t* last = first + kSpanComponents * kApart;
        found += BlockIsUniform(first, 0) & BlockIsUniform(last, 0);
        found += BlockIsUniform(first, 4096) & BlockIsUniform(last, 4096);
    }
    return 4 * found >= kProbes;
}

// The walks: out of line, so that each loop gets the registers to itself.
template <bool kFrameFollowsWhite>
[[gnu::noinline]] void PlainWalk(int16_t* frame, const int16_t* saved, const int16_t* mask, int32_t spans) {
    for (int32_t span = 0; span < kMaskAhead; ++span) HintSpan(mask, span);
    for (int32_t span = 0; span < kPlainAhead; ++span) {
        HintSpan(frame, span);
        HintSpan(saved, span);
    }
    for (int32_t span = 0; span < spans; ++span) {
        HintSpan(mask, span + kMaskAhead);
        HintSpan(frame, span + kPlainAhead);
        HintSpan(saved, span + kPlainAhead);
        const int32_t at = kSpanComponents * span;
        BlendSpan<kFrameFollowsWhite>{}(frame + at, saved + at, mask + at);
    }
}

// Returns whether the runs paid.
template <bool kFrameFollowsWhite>
[[gnu::noinline]] bool RunWalk(int16_t* frame, const int16_t* saved, const int16_t* mask, int32_t spans) {
    SpanTests<kFrameFollowsWhite> tests{frame, saved, mask, spans};
    for (int32_t span = 0; span < kMaskAhead; ++span) HintSpan(mask, span);
    for (int32_t span = 0; span < kTestAhead; ++span) {
        tests.TestNext();
        if (span >= kShortestRun - 1) tests.HintDecided();
    }
    bool streamed = false;
    int32_t inRuns = 0, runs = 0;
    for (int32_t span = 0; span < spans; ++span) {
        HintSpan(mask, span + kMaskAhead);
        tests.TestNext();
        tests.HintDecided();
        const int32_t at = kSpanComponents * span;
        if (tests.Left() | tests.Copied()) {
            ++inRuns;
            runs += tests.StartsRun();
            if (tests.Copied()) {
                CopySpan(frame + at, saved + at);
                streamed = true;
            }
            continue;
        }
        BlendSpan<kFrameFollowsWhite>{}(frame + at, saved + at, mask + at);
    }
    // The streamed stores are seen before anything after the row.
    if (streamed) FenceStreams();
    return RunsPay(spans, inRuns, runs);
}

template <bool kFrameFollowsWhite>
void BlendRow(PixelYc* framePixels, const PixelYc* savedPixels, const PixelYc* maskPixels, int32_t count,
              BlendRowGuess& guess) {
    if (count <= 0) return;
    int32_t lead = PixelsBeforeAlignment<kSpanPixels, kCacheLineBytes>(framePixels);
    if (lead > count) lead = count;  // no std::min: a library copy built for AVX2 could serve other files
    if (lead > 0)
        RunPartialBlock<kSpanPixels>(framePixels, lead, BlendSpan<kFrameFollowsWhite>{}, savedPixels, maskPixels);
    int16_t* frame = Components(framePixels + lead);
    const int16_t* saved = Components(savedPixels + lead);
    const int16_t* mask = Components(maskPixels + lead);
    const int32_t spans = (count - lead) / kSpanPixels;
    if (guess.testRuns) {
        guess.testRuns = RunWalk<kFrameFollowsWhite>(frame, saved, mask, spans);
    } else {
        PlainWalk<kFrameFollowsWhite>(frame, saved, mask, spans);
        if (++guess.plainRows % kRowsPerProbe == 0) guess.testRuns = ProbedRuns(mask, spans);
    }
    const int32_t done = lead + spans * kSpanPixels;
    if (done < count)
        RunPartialBlock<kSpanPixels>(framePixels + done, count - done, BlendSpan<kFrameFollowsWhite>{},
                                     savedPixels + done, maskPixels + done);
}
}  // namespace
