// Every fast row kernel beside the plain one on identical random rows: the
// whole 16-bit range, weights outside 0..4096, runs of 0 and 4096, widths 1 to
// 70 and some longer, rows starting at every pixel phase of a 32-byte line;
// long uniform runs at every phase of a 64-byte line, for the blends' runs.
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
// 64-byte line: runs begin, end and span misaligned starts and tails anywhere.
const Coverage kLongRuns{{33, 100, 257, 1000, 1921}, 32, {MaskWeights::LongRuns}};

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

auto RunBlend = [](BlendRowFn kernel, PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count) {
    kernel(frame, saved, mask, count);
};

TEST_P(FastRowKernelTest, WhiteKeptBlendMatchesPlain) {
    CompareWithPlain<BlendRowFn>(BlendWhiteKeptRowPlain, SelectBlendKernels(GetParam()).whiteKept, RunBlend);
}

TEST_P(FastRowKernelTest, WhiteRestoredBlendMatchesPlain) {
    CompareWithPlain<BlendRowFn>(BlendWhiteRestoredRowPlain, SelectBlendKernels(GetParam()).whiteRestored, RunBlend);
}

TEST_P(FastRowKernelTest, BlendsMatchPlainOverLongUniformRuns) {
    const BlendKernels fast = SelectBlendKernels(GetParam());
    CompareWithPlain<BlendRowFn>(BlendWhiteKeptRowPlain, fast.whiteKept, RunBlend, kLongRuns);
    CompareWithPlain<BlendRowFn>(BlendWhiteRestoredRowPlain, fast.whiteRestored, RunBlend, kLongRuns);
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
            whiteKept(&frame, &saved, &mask, 1);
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

TEST(KernelLevelTest, PlainSwitchIsExactlyOne) {
    struct Case {
        const char* value;
        KernelLevel expected;
    };
    const Case cases[] = {{nullptr, KernelLevel::Avx2}, {"1", KernelLevel::Plain}, {"0", KernelLevel::Avx2},
                          {"", KernelLevel::Avx2},      {"10", KernelLevel::Avx2}};
    for (const Case& c : cases)
        EXPECT_EQ(LevelForPlainSwitch(c.value, KernelLevel::Avx2), c.expected) << (c.value ? c.value : "unset");
}
}  // namespace
