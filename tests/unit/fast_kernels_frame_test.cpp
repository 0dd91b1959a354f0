// Whole frames through ApplyRange and the mask preview with the plain kernels
// and with each fast level: random frames, strides and regions reaching past
// the frame give identical buffers, columns past the width included, and the
// per-pixel model's frame (which also checks the row passes the two share);
// and blends of large frames over a drawn mask, copied past the cache or not.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "apply/range_apply.h"
#include "simd/kernel_level.h"
#include "start/start_frame.h"
#include "tests/support/range_model.h"
#include "tests/support/random_pixels.h"

namespace {
// Translates the filter's state block into the model's region. With a mask, right and bottom are
// the mask's width and height; without one they are edges past the last column and row. So left 3
// and right 10 mean 7 columns for a rectangle, but 10 for a mask. The region keeps a pointer to
// the caller's mask vector, which must outlive it.
ModelRegion ModelOf(const RangeStateBlock& range, const std::vector<PixelYc>& mask) {
    ModelRegion region;
    region.x = range.left;
    region.y = range.top;
    region.keepInside = range.keepInside != 0;
    region.width = range.mask ? range.right : range.right - range.left;
    region.height = range.mask ? range.bottom : range.bottom - range.top;
    region.mask = range.mask ? &mask : nullptr;
    return region;
}

// The range points into the snapshot and mask vectors of the same scene. Returning or moving a
// scene keeps those buffers, but a copy's range would still point into the original.
struct RandomScene {
    int32_t width, height, stride, rows;
    std::vector<PixelYc> frame, snapshot, mask;
    RangeStateBlock range{};
};

// Draws one scene that must fall into the given apply case. The order of the draws is part of the
// test data: adding or moving one changes the scenes that follow it from the same generator.
RandomScene MakeScene(RandomPixels& random, ApplyCase kind) {
    RandomScene scene;
    scene.width = random.Between(1, 40);
    scene.height = random.Between(1, 20);
    // Up to 5 spare columns and 2 spare rows lie past the visible frame, so a kernel that writes
    // beyond the width changes pixels that the comparison covers.
    scene.stride = scene.width + random.Between(0, 5);
    scene.rows = scene.height + random.Between(0, 2);
    scene.frame.resize(size_t(scene.stride) * scene.rows);
    scene.snapshot.resize(scene.frame.size());
    random.Fill(scene.frame.data(), int64_t(scene.frame.size()));
    random.Fill(scene.snapshot.data(), int64_t(scene.snapshot.size()));

    RangeStateBlock& range = scene.range;
    range.maxWidth = scene.stride;
    range.maxHeight = scene.rows;
    range.snapshot = scene.snapshot.data();
    // The start may lie up to 3 past the frame's edge, and the size drawn below may be 0 or run
    // past it. With a width of 40, a left of 43 leaves the region wholly outside, which exercises
    // the clipping.
    range.left = random.Between(0, scene.width + 3);
    range.top = random.Between(0, scene.height + 3);
    range.keepInside = kind == ApplyCase::OutsideRestore || kind == ApplyCase::WhiteKeptBlend;
    const bool maskMode = kind == ApplyCase::WhiteKeptBlend || kind == ApplyCase::WhiteRestoredBlend;
    const int32_t across = random.Between(0, scene.width + 3), down = random.Between(0, scene.height + 3);
    if (maskMode) {
        range.right = across;
        range.bottom = down;
        // The extra pixel keeps the vector from being empty when a side is 0. An empty vector's
        // data may be null, and a null mask means a rectangle, so the scene would no longer be a
        // mask case.
        scene.mask.resize(size_t(across) * down + 1);
        // About half the mask scenes hold just black and white weights, the others arbitrary ones,
        // so kernels meet both plain copies and real blends.
        const MaskWeights weights = random.Between(0, 1) ? MaskWeights::BlackWhite : MaskWeights::Any;
        random.FillMask(scene.mask.data(), int64_t(scene.mask.size()), weights);
        range.mask = scene.mask.data();
    } else {
        // Without a mask these are edges, so the drawn size is added to the start.
        range.right = range.left + across;
        range.bottom = range.top + down;
    }
    return scene;
}

class FastKernelsFrameTest : public ::testing::TestWithParam<KernelLevel> {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body, and with it the fast kernels, from running on a
        // machine that lacks the level.
        if (UsableKernelLevel(GetParam()) != GetParam()) GTEST_SKIP() << "this CPU or OS does not run it";
    }
    // These members are initialised when the fixture is constructed, before SetUp can skip, so the
    // kernels are selected even where they will not be called.
    const ApplyKernels plainKernels = SelectApplyKernels(KernelLevel::Plain);
    const ApplyKernels fastKernels = SelectApplyKernels(GetParam());
};

TEST_P(FastKernelsFrameTest, ApplyRangeGivesThePlainFramesInEachCase) {
    // One generator with a fixed seed serves the four cases, so a failure repeats at the same case
    // and trial.
    RandomPixels random(7);
    for (ApplyCase kind : {ApplyCase::InsideRestore, ApplyCase::OutsideRestore, ApplyCase::WhiteKeptBlend,
                           ApplyCase::WhiteRestoredBlend}) {
        for (int trial = 0; trial < 300; ++trial) {
            RandomScene scene = MakeScene(random, kind);
            // Confirms that the drawn range selects the intended case; otherwise a case could go
            // untested while the frames still agree.
            ASSERT_EQ(ChooseApplyCase(scene.range), kind);
            // Both runs start from copies, which leaves scene.frame unedited as the model's input
            // further down.
            std::vector<PixelYc> plain = scene.frame, fast = scene.frame;
            const std::vector<PixelYc> snapshotBefore = scene.snapshot;
            ApplyRange(scene.range, ApplyFrame{plain.data(), scene.width, scene.height, scene.stride}, plainKernels);
            ApplyRange(scene.range, ApplyFrame{fast.data(), scene.width, scene.height, scene.stride}, fastKernels);
            ASSERT_EQ(std::memcmp(plain.data(), fast.data(), plain.size() * sizeof(PixelYc)), 0)
                << "case " << int(kind) << ", trial " << trial << ": " << scene.width << "x" << scene.height
                << " stride " << scene.stride << ", region " << scene.range.left << "," << scene.range.top << " "
                << scene.range.right << "," << scene.range.bottom;
            // The snapshot is input to both runs, and a kernel that wrote to it could make later
            // comparisons agree by accident.
            ASSERT_EQ(std::memcmp(snapshotBefore.data(), scene.snapshot.data(), plain.size() * sizeof(PixelYc)), 0);
            // The model takes the saved pixels first and the filtered frame second. Comparing with
            // it catches a mistake that the plain and fast paths share.
            const std::vector<PixelYc> model = ModelApply(scene.snapshot, scene.frame, scene.width, scene.height,
                                                          scene.stride, ModelOf(scene.range, scene.mask));
            ASSERT_EQ(std::memcmp(model.data(), fast.data(), plain.size() * sizeof(PixelYc)), 0)
                << "model, case " << int(kind) << ", trial " << trial;
        }
    }
}

// Restores larger than the cache take the streamed copy, one run or row by row.
TEST_P(FastKernelsFrameTest, LargeRestoresGiveTheModelsFrames) {
    struct Case {
        int32_t width, height, stride;
        ApplyCase kind;
    };
    // A stride equal to the width leaves no gap between rows, so they can be copied as one run.
    // With 1024 columns at a stride of 1031, 7 columns per row must stay untouched, which forces
    // row by row copies.
    const Case cases[] = {{1024, 720, 1024, ApplyCase::OutsideRestore},
                          {1024, 720, 1031, ApplyCase::OutsideRestore},
                          {1101, 700, 1101, ApplyCase::InsideRestore},
                          {1101, 700, 1165, ApplyCase::InsideRestore}};
    for (const Case& c : cases) {
        std::vector<PixelYc> frame(size_t(c.stride) * c.height), snapshot(frame.size());
        // A copy needs no random values, only different ones everywhere.
        for (size_t i = 0; i < frame.size(); ++i) {
            // These buffers hold more than 65536 pixels, so the low 16 bits of the index alone
            // would repeat. The second value tells such pixels apart: index 65536 gives 0, 1 where
            // index 0 gives 0, 0. The third value makes frame and snapshot differ everywhere.
            frame[i] = PixelYc{int16_t(i), int16_t(i >> 16), 1};
            snapshot[i] = PixelYc{int16_t(~i), int16_t(i >> 16), 2};
        }
        RangeStateBlock range{};
        range.maxWidth = c.stride;
        range.maxHeight = c.height;
        range.snapshot = snapshot.data();
        range.keepInside = c.kind == ApplyCase::OutsideRestore;
        if (c.kind == ApplyCase::InsideRestore) {
            range.right = c.width + 5;  // the whole frame and past it
            range.bottom = c.height;
        } else {
            range.left = range.right = 3;  // an empty rectangle: all of it outside
        }
        std::vector<PixelYc> restored = frame;
        ApplyRange(range, ApplyFrame{restored.data(), c.width, c.height, c.stride}, fastKernels);
        // The empty mask vector is a temporary, but range.mask is null here, so ModelOf keeps no
        // pointer to it.
        const std::vector<PixelYc> model =
            ModelApply(snapshot, frame, c.width, c.height, c.stride, ModelOf(range, {}));
        ASSERT_EQ(std::memcmp(model.data(), restored.data(), model.size() * sizeof(PixelYc)), 0)
            << c.width << "x" << c.height << " stride " << c.stride;
    }
}

// Blends of frames on either side of the size past which copies stream, over
// a drawn mask (a white ellipse on black, a grey rim), both ways and with the
// mask's rows clipped by the frame: the plain kernels' frames.
TEST_P(FastKernelsFrameTest, LargeBlendsGiveThePlainFrames) {
    struct Case {
        int32_t width, height, stride, maskWidth;
    };
    // Division rounds down, so one more row gives the first height at which 2048 columns exceed
    // the limit. A limit of 100 rows' bytes, for instance, would give 101 rows.
    const int32_t rowsToStream = int32_t(kStreamedBlendBytes / (2048 * int64_t(sizeof(PixelYc)))) + 1;
    // The third case has spare columns in the stride and a mask 52 columns wider than the frame,
    // so frame and mask rows advance by different amounts.
    const Case cases[] = {{2048, 64, 2048, 2048}, {2048, rowsToStream, 2048, 2048}, {2048, rowsToStream, 2053, 2100}};
    RandomPixels random(5);
    for (const Case& c : cases) {
        std::vector<PixelYc> frame(size_t(c.stride) * c.height), snapshot(frame.size()),
            mask(size_t(c.maskWidth) * c.height);
        random.Fill(frame.data(), int64_t(frame.size()));
        random.Fill(snapshot.data(), int64_t(snapshot.size()));
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.maskWidth; ++x) {
                // Distances are scaled by 0.4 of the frame's size, so d is 1 on the ellipse. At
                // 2048 columns the ellipse reaches about 819 columns to either side of column
                // 1024.
                const double dx = (x - c.width / 2.0) / (c.width * 0.4), dy = (y - c.height / 2.0) / (c.height * 0.4);
                const double d = dx * dx + dy * dy;
                // A weight of 4096 is white, 2048 half and 0 black. On the middle row the rim is
                // about 8 columns wide on each side, so long even runs meet short blended ones.
                mask[size_t(y) * c.maskWidth + x] = PixelYc{int16_t(d < 0.99 ? 4096 : d < 1.01 ? 2048 : 0), 0, 0};
            }
        for (bool whiteKept : {true, false}) {
            RangeStateBlock range{};
            range.maxWidth = c.stride;
            range.maxHeight = c.height;
            range.snapshot = snapshot.data();
            range.keepInside = whiteKept;
            // With a mask set, this is the mask's width rather than an edge, and it may exceed the
            // frame's.
            range.right = c.maskWidth;
            range.bottom = c.height;
            range.mask = mask.data();
            std::vector<PixelYc> plain = frame, fast = frame;
            ApplyRange(range, ApplyFrame{plain.data(), c.width, c.height, c.stride}, plainKernels);
            ApplyRange(range, ApplyFrame{fast.data(), c.width, c.height, c.stride}, fastKernels);
            ASSERT_EQ(std::memcmp(plain.data(), fast.data(), plain.size() * sizeof(PixelYc)), 0)
                << c.width << "x" << c.height << " stride " << c.stride << ", mask " << c.maskWidth << " wide, "
                << (whiteKept ? "white kept" : "white restored");
        }
    }
}

TEST_P(FastKernelsFrameTest, MaskPreviewGivesThePlainFrames) {
    RandomPixels random(11);
    for (int trial = 0; trial < 300; ++trial) {
        // Both kinds are mask cases, which the preview needs; alternating them covers both values
        // of keepInside.
        RandomScene scene = MakeScene(random, trial % 2 ? ApplyCase::WhiteKeptBlend : ApplyCase::WhiteRestoredBlend);
        std::vector<PixelYc> plain = scene.frame, fast = scene.frame;
        auto edit = [&](std::vector<PixelYc>& pixels) {
            // The view points into the given vector, so drawing edits plain or fast in place.
            // Unlike ApplyFrame it also carries the buffer's row count.
            return EditFrame{pixels.data(), scene.width, scene.height, scene.stride, scene.rows};
        };
        DrawMaskPreview(edit(plain), scene.range, SelectMaskPreviewRow(KernelLevel::Plain));
        DrawMaskPreview(edit(fast), scene.range, SelectMaskPreviewRow(GetParam()));
        ASSERT_EQ(std::memcmp(plain.data(), fast.data(), plain.size() * sizeof(PixelYc)), 0) << "trial " << trial;
        // scene.frame is still the undrawn input, because the two previews worked on copies.
        const std::vector<PixelYc> model = ModelMaskPreview(scene.frame, scene.width, scene.height, scene.stride,
                                                            ModelOf(scene.range, scene.mask));
        ASSERT_EQ(std::memcmp(model.data(), fast.data(), plain.size() * sizeof(PixelYc)), 0)
            << "model, trial " << trial;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, FastKernelsFrameTest, ::testing::Values(KernelLevel::Sse2, KernelLevel::Avx2),
                         [](const ::testing::TestParamInfo<KernelLevel>& info) {
                             return info.param == KernelLevel::Avx2 ? "Avx2" : "Sse2";
                         });
}  // namespace
