// Every fast row kernel beside the plain one on identical random rows: the
// whole 16-bit range, weights outside 0..4096, runs of 0 and 4096, widths 1 to
// 70 and some longer, rows starting at every pixel phase of a 32-byte line;
// long uniform runs at every phase of a 64-byte line and runs starting and
// ending at every pixel of a span, for the blends' runs,
// the blends from each guess of how to walk a row and with guesses carried
// from row to row.
// Outputs, inputs and the guard pixels around the row must match byte for byte.
// Also built into the Windows test program.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "apply/kernels/blend_row.h"
#include "apply/kernels/restore_row.h"
#include "simd/kernel_level.h"
#include "start/kernels/mask_preview.h"
#include "tests/support/random_pixels.h"

namespace {
constexpr int32_t kGuardPixels = 16;  // 96 bytes: the row's start keeps its offset from a 32-byte line
constexpr int32_t kLineAlignment = 64;

// A row of count pixels starting offset pixels after the guard, which starts on
// a 64-byte boundary, with guard pixels before and after it.
class GuardedRow {
public:
    GuardedRow(int32_t count, int32_t offset)
        : count_(count), offset_(offset), storage_(kLineAlignment + size_t(Total()) * sizeof(PixelYc)) {
        const uintptr_t start = reinterpret_cast<uintptr_t>(storage_.data());
        const uintptr_t skip = (kLineAlignment - start % kLineAlignment) % kLineAlignment;
        first_ = reinterpret_cast<PixelYc*>(storage_.data() + skip);
    }
    GuardedRow(const GuardedRow& other) : GuardedRow(other.count_, other.offset_) {
        for (int32_t i = 0; i < Total(); ++i) first_[i] = other.first_[i];
    }
    GuardedRow& operator=(const GuardedRow&) = delete;

    int32_t Total() const { return kGuardPixels + offset_ + count_ + kGuardPixels; }
    PixelYc* All() { return first_; }
    const PixelYc* All() const { return first_; }
    PixelYc* Row() { return first_ + kGuardPixels + offset_; }

private:
    int32_t count_, offset_;
    std::vector<unsigned char> storage_;
    PixelYc* first_ = nullptr;
};

// Empty when equal, else where and how the first component differs.
std::string FirstDifference(const GuardedRow& expected, const GuardedRow& actual, int32_t rowStart) {
    const int16_t* want = reinterpret_cast<const int16_t*>(expected.All());
    const int16_t* got = reinterpret_cast<const int16_t*>(actual.All());
    for (int32_t i = 0; i < 3 * expected.Total(); ++i) {
        if (want[i] == got[i]) continue;
        std::ostringstream text;
        text << "pixel " << i / 3 - rowStart << " of the row, component " << i % 3 << ": plain " << want[i]
             << ", fast " << got[i];
        return text.str();
    }
    return {};
}

struct RowInputs {
    GuardedRow frame, saved, mask;
    int32_t frameOffset;
};

RowInputs MakeInputs(RandomPixels& random, int32_t count, int32_t offset, MaskWeights weights) {
    // Frame, saved and mask each at their own phase.
    RowInputs inputs{GuardedRow(count, offset), GuardedRow(count, (offset + 2) % 6),
                     GuardedRow(count, (offset + 4) % 6), offset};
    random.Fill(inputs.frame.All(), inputs.frame.Total());
    random.Fill(inputs.saved.All(), inputs.saved.Total());
    random.Fill(inputs.mask.All(), inputs.mask.Total());
    random.FillMask(inputs.mask.Row(), count, weights);
    return inputs;
}

std::vector<int32_t> Widths() {
    std::vector<int32_t> widths;
    for (int32_t w = 1; w <= 70; ++w) widths.push_back(w);
    for (int32_t w : {95, 96, 97, 127, 128, 129, 1000, 1921}) widths.push_back(w);
    return widths;
}

constexpr MaskWeights kAllWeights[] = {MaskWeights::Any, MaskWeights::Usual, MaskWeights::BlackWhite,
                                       MaskWeights::Edges};
const char* NameOf(MaskWeights weights) {
    switch (weights) {
        case MaskWeights::Any: return "any";
        case MaskWeights::Usual: return "0..4096";
        case MaskWeights::BlackWhite: return "black and white runs";
        case MaskWeights::Edges: return "edge values";
        case MaskWeights::LongRuns: return "long runs of 0 and 4096";
    }
    return "?";
}

struct Coverage {
    std::vector<int32_t> widths;
    int32_t offsets;  // 0 to offsets − 1 pixels
    std::vector<MaskWeights> weights;
};
const Coverage kEveryWidth{Widths(), 6, std::vector<MaskWeights>(std::begin(kAllWeights), std::end(kAllWeights))};
// Rows that run uniform for hundreds of pixels, starting at every even byte of a
// 64-byte line: runs begin, end and span misaligned starts and tails anywhere;
// the widest rows are tested in more than one piece, runs crossing between.
const Coverage kLongRuns{{33, 100, 257, 1000, 1921, 8225}, 32, {MaskWeights::LongRuns}};

// Runs plain and fast on copies of the same inputs over every width, offset and
// kind of weight; run(kernel, frame, saved, mask, count) calls one kernel.
template <typename Kernel, typename Run>
void CompareWithPlain(Kernel plain, Kernel fast, Run run, const Coverage& coverage = kEveryWidth) {
    RandomPixels random(20240611);
    for (int32_t count : coverage.widths)
        for (int32_t offset = 0; offset < coverage.offsets; ++offset)
            for (MaskWeights weights : coverage.weights) {
                RowInputs inputs = MakeInputs(random, count, offset, weights);
                const GuardedRow savedBefore(inputs.saved), maskBefore(inputs.mask);
                GuardedRow expected(inputs.frame), actual(inputs.frame);
                run(plain, expected.Row(), inputs.saved.Row(), inputs.mask.Row(), count);
                run(fast, actual.Row(), inputs.saved.Row(), inputs.mask.Row(), count);
                const std::string where = "width " + std::to_string(count) + ", offset " + std::to_string(offset) +
                                          ", weights " + NameOf(weights);
                const int32_t rowStart = kGuardPixels + offset;
                ASSERT_EQ(FirstDifference(expected, actual, rowStart), "") << where;
                ASSERT_EQ(FirstDifference(savedBefore, inputs.saved, rowStart), "") << "saved changed, " << where;
                ASSERT_EQ(FirstDifference(maskBefore, inputs.mask, rowStart), "") << "mask changed, " << where;
            }
}

class FastRowKernelTest : public ::testing::TestWithParam<KernelLevel> {
protected:
    void SetUp() override {
        if (UsableKernelLevel(GetParam()) != GetParam()) GTEST_SKIP() << "this CPU or OS does not run it";
    }
};

// The guesses a row can start with: walk it testing for runs (its copies
// with plain stores or past the cache), walk it plainly, and walk it plainly
// then probe it for the next row.
struct GuessCase {
    const char* name;
    BlendRowGuess guess;
};
const GuessCase kGuesses[] = {
    {"testing runs", BlendRowGuess{true, 0, false}},
    {"testing runs, streamed copies", BlendRowGuess{true, 0, true}},
    {"plain", BlendRowGuess{false, 0, false}},
    {"plain, then probed", BlendRowGuess{false, 3, true}},
};

// Each blend kernel from each guess, on fresh copies of the inputs.
void CompareBlendsWithPlain(KernelLevel level, const Coverage& coverage = kEveryWidth) {
    const BlendKernels fast = SelectBlendKernels(level);
    for (const GuessCase& start : kGuesses) {
        SCOPED_TRACE(start.name);
        auto run = [&start](BlendRowFn kernel, PixelYc* frame, const PixelYc* saved, const PixelYc* mask,
                            int32_t count) {
            BlendRowGuess guess = start.guess;
            kernel(frame, saved, mask, count, guess);
        };
        CompareWithPlain<BlendRowFn>(BlendWhiteKeptRowPlain, fast.whiteKept, run, coverage);
        CompareWithPlain<BlendRowFn>(BlendWhiteRestoredRowPlain, fast.whiteRestored, run, coverage);
    }
}

TEST_P(FastRowKernelTest, BlendsMatchPlainFromEveryGuess) { CompareBlendsWithPlain(GetParam()); }

TEST_P(FastRowKernelTest, BlendsMatchPlainOverLongUniformRuns) { CompareBlendsWithPlain(GetParam(), kLongRuns); }

// A uniform run starting at every pixel of two spans and ending at every phase
// around the shortest run left or copied, followed at once by a run of the other
// uniform weight or by greys: each run's edges fall anywhere in a block.
TEST_P(FastRowKernelTest, BlendsMatchPlainOverRunsAtEveryPhase) {
    const BlendKernels fast = SelectBlendKernels(GetParam());
    RandomPixels random(31);
    constexpr int32_t kNextRun = 130;
    for (int32_t start = 0; start < 64; ++start)
        for (int32_t length : {96, 127, 128, 129, 159, 160, 161, 250})
            for (int16_t first : {int16_t(0), int16_t(4096)})
                for (bool nextUniform : {true, false}) {
                    const int32_t count = start + length + kNextRun + 37, offset = start % 6;
                    RowInputs inputs = MakeInputs(random, count, offset, MaskWeights::Usual);
                    for (int32_t i = start; i < start + length + (nextUniform ? kNextRun : 0); ++i)
                        inputs.mask.Row()[i].y = i < start + length ? first : int16_t(4096 - first);
                    for (const GuessCase& guess : kGuesses)
                        for (bool whiteKept : {true, false}) {
                            GuardedRow expected(inputs.frame), actual(inputs.frame);
                            BlendRowGuess unused, carried = guess.guess;
                            (whiteKept ? BlendWhiteKeptRowPlain : BlendWhiteRestoredRowPlain)(
                                expected.Row(), inputs.saved.Row(), inputs.mask.Row(), count, unused);
                            (whiteKept ? fast.whiteKept : fast.whiteRestored)(actual.Row(), inputs.saved.Row(),
                                                                            inputs.mask.Row(), count, carried);
                            ASSERT_EQ(FirstDifference(expected, actual, kGuardPixels + offset), "")
                                << first << " from " << start << " for " << length
                                << (nextUniform ? ", then the other" : ", then greys") << ", " << guess.name
                                << (whiteKept ? ", white kept" : ", white restored");
                        }
                }
}

// Rows wholly 0 or 4096 but one pixel, at every place of rows around the
// shortest run that is left or copied (every fifth place in the longest): only
// exact runs may be left or copied, whatever the lone pixel's weight.
TEST_P(FastRowKernelTest, BlendsLeaveOrCopyOnlyExactRuns) {
    const BlendKernels fast = SelectBlendKernels(GetParam());
    RandomPixels random(7);
    for (int32_t count : {127, 129, 160, 300})
        for (int16_t uniform : {int16_t(0), int16_t(4096)})
            for (int16_t odd : {int16_t(uniform + 1), int16_t(uniform - 1), int16_t(-32768)})
                for (int32_t at = -1; at < count; at += count > 160 ? 5 : 1) {
                    const int32_t offset = (at + 7) % 6;
                    RowInputs inputs = MakeInputs(random, count, offset, MaskWeights::Usual);
                    for (int32_t i = 0; i < count; ++i) inputs.mask.Row()[i].y = i == at ? odd : uniform;
                    for (const GuessCase& start : kGuesses)
                        for (bool whiteKept : {true, false}) {
                            GuardedRow expected(inputs.frame), actual(inputs.frame);
                            BlendRowGuess unused, guess = start.guess;
                            (whiteKept ? BlendWhiteKeptRowPlain : BlendWhiteRestoredRowPlain)(
                                expected.Row(), inputs.saved.Row(), inputs.mask.Row(), count, unused);
                            (whiteKept ? fast.whiteKept : fast.whiteRestored)(actual.Row(), inputs.saved.Row(),
                                                                            inputs.mask.Row(), count, guess);
                            ASSERT_EQ(FirstDifference(expected, actual, kGuardPixels + offset), "")
                                << "width " << count << ", " << uniform << " but " << odd << " at " << at << ", "
                                << start.name << (whiteKept ? ", white kept" : ", white restored");
                        }
                }
}

// Frames of rows whose masks change kind from row to row, the guess carried
// along as the frame's blend carries it: every row equal to the plain one's.
// The guess must follow the mask: uniform rows bring the run tests back within
// a few plain rows, and rows of weights in no order drop them.
TEST_P(FastRowKernelTest, BlendGuessFollowsTheRowsAndNeverChangesPixels) {
    const BlendKernels fast = SelectBlendKernels(GetParam());
    RandomPixels random(99);
    const MaskWeights kinds[] = {MaskWeights::LongRuns, MaskWeights::Any,      MaskWeights::Usual,
                                 MaskWeights::Usual,    MaskWeights::Usual,    MaskWeights::Usual,
                                 MaskWeights::Usual,    MaskWeights::BlackWhite, MaskWeights::Edges};
    for (int32_t count : {33, 257, 1000, 1921})
        for (int32_t offset : {0, 3, 5})
            for (bool whiteKept : {true, false}) {
                BlendRowGuess guess;
                int32_t rowsTested = 0, rowsPlain = 0;
                for (int32_t row = 0; row < 48; ++row) {
                    // Runs of rows of one kind; uniform rows (all 0 or all 4096) between.
                    const int32_t kind = row / 4 % 11;
                    RowInputs inputs = MakeInputs(random, count, offset, kinds[kind % 9]);
                    if (kind >= 9)
                        for (int32_t i = 0; i < count; ++i) inputs.mask.Row()[i].y = kind == 9 ? 0 : 4096;
                    GuardedRow expected(inputs.frame), actual(inputs.frame);
                    BlendRowGuess unused;
                    (whiteKept ? BlendWhiteKeptRowPlain : BlendWhiteRestoredRowPlain)(
                        expected.Row(), inputs.saved.Row(), inputs.mask.Row(), count, unused);
                    (guess.testRuns ? rowsTested : rowsPlain) += 1;
                    const bool testedRuns = guess.testRuns;
                    (whiteKept ? fast.whiteKept : fast.whiteRestored)(actual.Row(), inputs.saved.Row(),
                                                                    inputs.mask.Row(), count, guess);
                    ASSERT_EQ(FirstDifference(expected, actual, kGuardPixels + offset), "")
                        << "width " << count << ", offset " << offset << ", row " << row << ", "
                        << (testedRuns ? "testing runs" : "plain") << (whiteKept ? ", white kept" : ", white restored");
                    if (count >= 1000 && kind >= 9 && row % 4 == 3) {
                        EXPECT_TRUE(guess.testRuns) << "after 4 uniform rows, width " << count << ", row " << row;
                    }
                    if (count >= 1000 && kind == 1 && testedRuns) {
                        EXPECT_FALSE(guess.testRuns) << "after a row in no order, width " << count << ", row " << row;
                    }
                }
                EXPECT_GT(rowsTested, 0);
                EXPECT_GT(rowsPlain, 0);
            }
}

TEST_P(FastRowKernelTest, MaskPreviewMatchesPlainForBothSides) {
    for (bool keepWhite : {true, false}) {
        SCOPED_TRACE(keepWhite ? "factor m" : "factor 4096 - m");
        CompareWithPlain<MaskPreviewRowFn>(
            MaskPreviewRowPlain, SelectMaskPreviewRow(GetParam()),
            [keepWhite](MaskPreviewRowFn kernel, PixelYc* frame, const PixelYc*, const PixelYc* mask, int32_t count) {
                kernel(frame, mask, count, keepWhite);
            });
    }
}

TEST_P(FastRowKernelTest, RestoresMatchPlain) {
    auto run = [](RestoreRowFn kernel, PixelYc* frame, const PixelYc* saved, const PixelYc*, int32_t count) {
        kernel(frame, saved, count);
    };
    const RestoreKernels restore = SelectRestoreKernels(GetParam());
    CompareWithPlain<RestoreRowFn>(RestoreRowPlain, restore.row, run);
    CompareWithPlain<RestoreRowFn>(RestoreRowPlain, restore.streamedRow, run);
}

INSTANTIATE_TEST_SUITE_P(Levels, FastRowKernelTest, ::testing::Values(KernelLevel::Sse2, KernelLevel::Avx2),
                         [](const ::testing::TestParamInfo<KernelLevel>& info) {
                             return info.param == KernelLevel::Avx2 ? "Avx2" : "Sse2";
                         });

// The documented examples, through every level this CPU runs.
TEST(RowKernelExamplesTest, TruncateTowardZeroAtEveryLevel) {
    struct Case {
        int16_t m, frame, saved, expected;
    };
    const Case cases[] = {
        {2048, 1, 1, 0}, {2048, -1, -1, 0}, {4095, -100, -100, -99}, {4096, 7, -9, 7}, {0, 7, -9, -9},
    };
    for (KernelLevel level : {KernelLevel::Plain, KernelLevel::Sse2, KernelLevel::Avx2}) {
        const BlendRowFn whiteKept = SelectBlendKernels(level).whiteKept;
        for (const Case& c : cases) {
            PixelYc frame{c.frame, c.frame, c.frame}, saved{c.saved, c.saved, c.saved}, mask{c.m, 0, 0};
            BlendRowGuess guess;
            whiteKept(&frame, &saved, &mask, 1, guess);
            EXPECT_EQ(frame.y, c.expected) << "m " << c.m << ", level " << int(level);
            EXPECT_EQ(frame.cr, c.expected) << "m " << c.m << ", level " << int(level);
        }
    }
}

TEST(KernelLevelTest, SelectorsNeverPassWhatTheCpuRuns) {
    const KernelLevel supported = SupportedKernelLevel();
    // The detection agrees with the compiler's own reading of the CPU (and of what the system saves).
    __builtin_cpu_init();
    EXPECT_EQ(supported, __builtin_cpu_supports("avx2") ? KernelLevel::Avx2 : KernelLevel::Sse2);
    EXPECT_EQ(UsableKernelLevel(KernelLevel::Plain), KernelLevel::Plain);
    EXPECT_EQ(UsableKernelLevel(KernelLevel::Avx2), supported);
    EXPECT_EQ(SelectBlendKernels(KernelLevel::Plain).whiteKept, &BlendWhiteKeptRowPlain);
    EXPECT_EQ(SelectRestoreKernels(KernelLevel::Plain).row, &RestoreRowPlain);
    EXPECT_EQ(SelectRestoreKernels(KernelLevel::Plain).streamedRow, &RestoreRowPlain);
    EXPECT_EQ(SelectMaskPreviewRow(KernelLevel::Plain), &MaskPreviewRowPlain);
    EXPECT_EQ(SelectMaskPreviewRow(KernelLevel::Avx2),
              supported == KernelLevel::Avx2 ? &MaskPreviewRowAvx2 : &MaskPreviewRowSse2);
}

}  // namespace
