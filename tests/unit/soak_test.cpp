// The long run natively, under the sanitizers: every frame equal to the model,
// nothing left after ExitFilter, memory bounded by the largest frame and mask.
#include <gtest/gtest.h>

#include <cstdio>

#include "apply/apply_callbacks.h"
#include "testhost/native/native_system_control.h"
#include "start/start_callbacks.h"
#include "tests/support/native_query.h"
#include "tests/support/soak_driver.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_host.h"

namespace {
const RangeStateBlock* QueryRange(HostedFilter* start) { return QueryRangeStateOf(*start); }

TEST(Soak, FramesMatchTheModelInBoundedMemoryAndLeaveNothing) {
    const SoakPlan plan = SoakPlanFromEnvironment();
    ResetStartLibrary();
    ResetApplyLibrary();
    native_system::AllowAllMemory();
    native_system::ResetRecords();
    native_system::ResetPeakBytes(kNativeSharedMemory);
    const std::string folder = MakeTemporaryFolder("soak");
    ASSERT_FALSE(folder.empty());
    Host host;
    HostedFilter* start = host.AddFilter(*StartFilterTable(), "start");
    HostedFilter* between = host.AddFilter(BuiltinFilterTable(BuiltinKind::Invert));
    HostedFilter* apply = host.AddFilter(*ApplyFilterTable(), "apply");

    const SoakFigures figures =
        RunSoak(SoakChain{&host, start, between, apply, QueryRange, nullptr}, folder + "/", plan.seed, plan.frames);
    host.ExitAll();

    const size_t peak = native_system::PeakBytes(kNativeSharedMemory);
    const int64_t bound = (figures.largestFramePixels + figures.largestMaskPixels) * int64_t(sizeof(PixelYc));
    std::printf("soak (native, seed %u): %s; peak shared memory %zu bytes, bound %lld bytes\n", unsigned(plan.seed),
                DescribeSoak(figures).c_str(), peak, static_cast<long long>(bound));
    EXPECT_EQ(figures.mismatches, 0) << figures.firstMismatch;
    EXPECT_EQ(figures.frames, plan.frames);
    EXPECT_LE(int64_t(peak), bound);
    EXPECT_EQ(native_system::LiveBlocks(kNativeSharedMemory), 0u);
    EXPECT_EQ(native_system::LiveBlocks(kNativeTemporaryMemory), 0u);
    // One message box for every load of the file cut short, and no other.
    EXPECT_GT(figures.refusedLoads, 0);
    EXPECT_EQ(native_system::MessagesShown().size(), size_t(figures.refusedLoads));
    // The run went through every kind of frame, not only the easy ones.
    EXPECT_GT(figures.maskModeFrames, plan.frames / 10);
    EXPECT_GT(figures.previewFrames, plan.frames / 20);
    EXPECT_GT(figures.startOffFrames, plan.frames / 50);
    EXPECT_GT(figures.maskBuilds, plan.frames / 200);
    // The slots came through intact: saved at exit, the deleted file's slot empty.
    std::string value;
    EXPECT_TRUE(start->store->Load("BmpFileName0", &value) && value == "stripes-1bit.bmp");
    EXPECT_TRUE(start->store->Load("BmpFilePath6", &value) && value == folder + "/colours-24bit.bmp");
    EXPECT_TRUE(start->store->Load("BmpFileName8", &value) && value.empty());
}
}  // namespace
