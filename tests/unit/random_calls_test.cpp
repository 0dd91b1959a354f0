// Host calls in a random order from a seed, natively under the sanitizers: after every
// call the state is whole, and every frame whose outcome the model knows matches it.
// The run is made at each kernel level this CPU has. VELMORA_CALLS_OPERATIONS and
// VELMORA_CALLS_SEED make a longer run or repeat one; VELMORA_CALLS_TRACE=1 prints the
// calls as they are made.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <utility>

#include "apply/apply_library.h"
#include "start/start_library.h"
#include "simd/kernel_level.h"
#include "testhost/native/native_system.h"
#include "tests/support/call_generator.h"
#include "tests/support/temporary_folder.h"

// Faults put in by hand, past the owner's members (the one friend it names).
struct RangeStateFaults {
    static RangeStateBlock& Block(RangeStateWriter& owner) { return owner.block_; }
    static int32_t& SnapshotCapacity(RangeStateWriter& owner) { return owner.snapshotCapacity_; }
};

namespace {
const char* LevelName(KernelLevel level) {
    switch (level) {
        case KernelLevel::Plain: return "Plain";
        case KernelLevel::Sse2: return "Sse2";
        case KernelLevel::Avx2: return "Avx2";
    }
    return "";
}

class RandomCalls : public ::testing::TestWithParam<KernelLevel> {
protected:
    void SetUp() override {
        if (UsableKernelLevel(GetParam()) != GetParam()) GTEST_SKIP() << "this CPU or OS does not run it";
    }
};

TEST_P(RandomCalls, EveryCallLeavesTheStateWholeAndFramesMatchTheModel) {
    const CallPlan plan = CallPlanFromEnvironment();
    const std::string folder = MakeTemporaryFolder("calls");
    ASSERT_FALSE(folder.empty());
    const CallFigures f = RunCalls(folder, plan.seed, plan.operations, GetParam());
    std::printf("random calls (seed %u, %s kernels): %s\n", unsigned(plan.seed), LevelName(GetParam()),
                DescribeCalls(f).c_str());
    EXPECT_EQ(f.faults, 0) << f.firstFault;
    EXPECT_EQ(f.operations, plan.operations);
    if (plan.operations < 2000) return;
    // The run went through every kind of call, not only the easy ones.
    EXPECT_GT(f.framesCompared, f.frames / 2);
    EXPECT_GT(f.nestedCalls, plan.operations / 40);
    EXPECT_GT(f.messageBoxes, plan.operations / 100);
    EXPECT_GT(f.picks, plan.operations / 200);
    EXPECT_GT(f.predictedSettings, plan.operations / 20);
    EXPECT_GT(f.masksVerified, plan.operations / 100);
    EXPECT_GT(f.scenes, plan.operations / 400);
    EXPECT_GT(f.restarts, plan.operations / 200);
}

INSTANTIATE_TEST_SUITE_P(Levels, RandomCalls,
                         ::testing::Values(KernelLevel::Plain, KernelLevel::Sse2, KernelLevel::Avx2),
                         [](const ::testing::TestParamInfo<KernelLevel>& info) { return LevelName(info.param); });

TEST(RandomCallRuns, OneSeedMakesOneRun) {
    // Each run in a folder of its own: the files one run leaves are no part of another.
    const std::string first = MakeTemporaryFolder("calls-again"), second = MakeTemporaryFolder("calls-again"),
                      third = MakeTemporaryFolder("calls-again");
    ASSERT_FALSE(first.empty() || second.empty() || third.empty());
    const CallFigures a = RunCalls(first, 7, 400), b = RunCalls(second, 7, 400), other = RunCalls(third, 8, 400);
    EXPECT_EQ(a.faults + b.faults + other.faults, 0) << a.firstFault << b.firstFault << other.firstFault;
    EXPECT_EQ(DescribeCalls(a), DescribeCalls(b));
    EXPECT_EQ(a.digest, b.digest);
    EXPECT_NE(a.digest, other.digest);
}

// The checks are live: each fault, made by hand in a state the calls reached, is reported.
TEST(RandomCallRuns, TheChecksFindAStateThatIsNotWhole) {
    void* leaked = nullptr;
    WindowHandle boundWindow = nullptr;
    struct Case {
        const char* name;
        std::function<void()> make, undo;
        const char* reported;
    };
    const Case cases[] = {
        {"the snapshot's capacity", [] { ++RangeStateFaults::SnapshotCapacity(StartLibrary.Range); },
         [] { --RangeStateFaults::SnapshotCapacity(StartLibrary.Range); }, "SnapshotCapacity"},
        {"the mode", [] { StartLibrary.Mode = StartLibrary.Mode == RegionMode::Mask ? RegionMode::Rectangle : RegionMode::Mask; },
         [] { StartLibrary.Mode = StartLibrary.Mode == RegionMode::Mask ? RegionMode::Rectangle : RegionMode::Mask; },
         "mode"},
        {"word 1", [] { RangeStateFaults::Block(StartLibrary.Range).keepInside ^= 1; },
         [] { RangeStateFaults::Block(StartLibrary.Range).keepInside ^= 1; }, "words 0 to 4"},
        {"a slot's name", [] { StartLibrary.BitmapSlots.fileNames[50] += "x"; },
         [] { StartLibrary.BitmapSlots.fileNames[50].pop_back(); }, "slot 50"},
        {"CurrentSlot", [] { StartLibrary.CurrentSlot ^= 1; }, [] { StartLibrary.CurrentSlot ^= 1; }, "CurrentSlot"},
        {"a block nobody releases", [&] { leaked = NativeSystemAllocate(kNativeSharedMemory, 6); },
         [&] { NativeSystemFree(kNativeSharedMemory, leaked); }, "shared blocks"},
        {"the apply filter's binding", [&] { std::swap(boundWindow, ApplyLibrary.StartFilterWindow); },
         [&] { std::swap(boundWindow, ApplyLibrary.StartFilterWindow); }, "bound"},
    };
    for (const Case& c : cases) {
        const std::string folder = MakeTemporaryFolder("calls-checked");
        ASSERT_FALSE(folder.empty());
        CallRunner runner(folder, 11);
        for (int i = 0; i < 150; ++i) ASSERT_TRUE(runner.Step()) << runner.Figures().firstFault;
        c.make();
        runner.CheckNow(c.name);
        c.undo();
        const CallFigures f = runner.Figures();
        EXPECT_GT(f.faults, 0) << c.name;
        EXPECT_NE(f.firstFault.find(c.reported), std::string::npos) << c.name << ": " << f.firstFault;
    }
}
}  // namespace
