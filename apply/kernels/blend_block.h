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
// - the run walk first tests every span of the row: all Ys exactly the weight
//   that keeps the frame (left), all exactly the other one (copied from the
//   saved pixels), or neither (blended); uniform runs shorter than
//   kShortestRun spans are blended. Each test hints the frame's and saved
//   lines its span needs, and only those, so that the row's three streams are
//   fetched together at the pace of the mask's and a long run costs only the
//   bytes it must move: its mask's lines, and where copied the saved lines
//   read and the frame's written (past the cache in frames too large to stay
//   there, as the caller chooses). The work on the tested row then hints the
//   next row's lines as this row's actions needed them (past the row's end,
//   where an unclipped frame's next row starts): the tests alone, waiting on
//   the mask, would ask for the lines too late.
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
// Spans between the hint of the mask's lines and their test.
constexpr int32_t kMaskAhead = 16;
// The run walk's tests go ahead as fast as the mask's lines arrive: its
// hints of them go further.
constexpr int32_t kRunMaskAhead = 64;
// The plain walk hints the frame's and saved lines as far ahead.
constexpr int32_t kPlainAhead = 7;
// Plain rows between probes for runs: a probe costs a few blocks' blend.
constexpr int32_t kRowsPerProbe = 4;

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

// kStream: whole lines past the cache where the span starts on one, for
// frames that would not stay in the cache: the frame's old lines are then
// neither read for ownership nor kept. Else, and off a line, plain stores.
template <bool kStream>
[[gnu::always_inline]] inline void CopySpan(int16_t* frame, const int16_t* saved) {
    if (kStream && reinterpret_cast<uintptr_t>(frame) % kCacheLineBytes == 0) {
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

// What the run walk does with a span, first what its mask holds: mixed (or
// in a uniform run too short to pay), all Ys the weight that keeps the frame,
// all the weight that brings the saved pixels back.
enum SpanAction : uint8_t { kBlendSpan, kLeaveSpan, kCopySpan };

// The frame's and saved lines that the span's action needs: none for a span
// left, only the saved ones for a span copied past the cache.
template <bool kStream>
[[gnu::always_inline]] inline void HintNeeded(const int16_t* frame, const int16_t* saved, uint8_t action,
                                              int32_t span) {
    if (action == kLeaveSpan) return;
    if (action == kBlendSpan || !kStream) HintSpan(frame, span);
    HintSpan(saved, span);
}

// Spans the run walk tests before it works on them: rows wider than this
// go in pieces, and a run across two pieces is taken as two.
constexpr int32_t kSpansPerPiece = 256;

// The action of each of count spans from mask, each test hinting the lines
// its span needs: uniform runs of kShortestRun spans or more left or copied,
// all else blended. Adds the spans in those runs and the runs to inRuns and runs.
template <bool kFrameFollowsWhite, bool kStream>
inline void ClassifySpans(const int16_t* frame, const int16_t* saved, const int16_t* mask, int32_t count,
                          uint8_t* actions, int32_t& inRuns, int32_t& runs) {
    constexpr int16_t kFrameKept = kFrameFollowsWhite ? 4096 : 0, kSavedBack = kFrameFollowsWhite ? 0 : 4096;
    for (int32_t span = 0; span < count; ++span) {
        HintSpan(mask, span + kRunMaskAhead);
        const int16_t* at = mask + kSpanComponents * span;
        const uint8_t action = SpanIsUniform(at, kFrameKept)   ? kLeaveSpan
                               : SpanIsUniform(at, kSavedBack) ? kCopySpan
                                                               : kBlendSpan;
        actions[span] = action;
        HintNeeded<kStream>(frame, saved, action, span);
    }
    for (int32_t first = 0; first < count;) {
        const uint8_t action = actions[first];
        int32_t end = first + 1;
        while (end < count && actions[end] == action) ++end;
        if (action != kBlendSpan) {
            if (end - first >= kShortestRun) {
                inRuns += end - first;
                ++runs;
            } else {
                for (int32_t span = first; span < end; ++span) actions[span] = kBlendSpan;
            }
        }
        first = end;
    }
}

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

// Each piece of the row tested, then worked span by span. Returns whether the runs paid.
template <bool kFrameFollowsWhite, bool kStream>
[[gnu::noinline]] bool RunWalk(int16_t* frame, const int16_t* saved, const int16_t* mask, int32_t spans) {
    for (int32_t span = 0; span < kRunMaskAhead; ++span) HintSpan(mask, span);
    uint8_t actions[kSpansPerPiece];
    int32_t inRuns = 0, runs = 0;
    bool streamed = false;
    for (int32_t first = 0; first < spans; first += kSpansPerPiece) {
        const int32_t count = spans - first < kSpansPerPiece ? spans - first : kSpansPerPiece;
        const int32_t start = kSpanComponents * first, end = start + kSpanComponents * count;
        ClassifySpans<kFrameFollowsWhite, kStream>(frame + start, saved + start, mask + start, count, actions, inRuns,
                                                   runs);
        for (int32_t span = 0; span < count; ++span) {
            // The lines after the piece, as this piece's span needed them.
            HintSpan(mask + end, span);
            HintNeeded<kStream>(frame + end, saved + end, actions[span], span);
            const int32_t at = start + kSpanComponents * span;
            switch (actions[span]) {
                case kLeaveSpan: break;
                case kCopySpan:
                    CopySpan<kStream>(frame + at, saved + at);
                    streamed = kStream;
                    break;
                default: BlendSpan<kFrameFollowsWhite>{}(frame + at, saved + at, mask + at);
            }
        }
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
        guess.testRuns = guess.streamCopies ? RunWalk<kFrameFollowsWhite, true>(frame, saved, mask, spans)
                                            : RunWalk<kFrameFollowsWhite, false>(frame, saved, mask, spans);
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
