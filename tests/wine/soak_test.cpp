// The long run with the real DLLs in our host under wine: the same driver as the
// native run, as many frames; every frame equal to the model, and the process's
// memory back where it was once the filters have ended.
#define PSAPI_VERSION 2
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "testhost/emulator/builtin_filters.h"
#include "testhost/emulator/host.h"
#include "tests/support/shown_texts.h"
#include "tests/support/soak_driver.h"
#include "tests/support/temporary_folder.h"
#include "tests/wine/wine_test_support.h"

namespace {
// Room for what the test's own allocations leave in the heap; a buffer kept per frame would be far more.
constexpr SIZE_T kLeftoverAllowance = 8 << 20;

// Answers the start filter's message boxes (the file cut short) as they come, counting them. Only
// this process's boxes: other cases may show theirs on wine's one desktop meanwhile.
class MessageBoxCloser {
public:
    MessageBoxCloser() : thread_([this] { Run(); }) {}
    ~MessageBoxCloser() { Stop(); }
    int Stop() {
        running_ = false;
        if (thread_.joinable()) thread_.join();
        return closed_;
    }

private:
    void Run() {
        while (running_) {
            HWND box = FindWindowA("#32770", shown_texts::kBoxTitle);
            DWORD owner = 0;
            if (box) GetWindowThreadProcessId(box, &owner);
            if (box && owner == GetCurrentProcessId() && IsWindowVisible(box)) {
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                while (IsWindow(box)) Sleep(1);
                ++closed_;
            }
            Sleep(1);
        }
    }
    std::atomic<bool> running_{true};
    std::atomic<int> closed_{0};
    std::thread thread_;
};

PROCESS_MEMORY_COUNTERS Memory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters;
}

TEST(SoakUnderWine, FramesMatchTheModelAndMemoryComesBack) {
    const SoakPlan plan = SoakPlanFromEnvironment();
    const std::string folder = MakeTemporaryFolder("soak");
    Host host;
    HostedFilter* start = host.LoadPlugin(StartLibraryPath());
    HostedFilter* between = host.AddFilter(BuiltinFilterTable(BuiltinKind::Invert));
    HostedFilter* apply = host.LoadPlugin(ApplyLibraryPath());
    ASSERT_TRUE(start && apply);

    // Committed pages count once touched: sampled after every frame.
    const SIZE_T before = Memory().PagefileUsage;
    SIZE_T peak = before;
    const SoakChain chain{&host, start, between, apply, QueryRangeState,
                          [&peak] { peak = std::max(peak, Memory().PagefileUsage); }};
    MessageBoxCloser closer;
    const SoakFigures figures = RunSoak(chain, folder + "\\", plan.seed, plan.frames);
    const int messageBoxes = closer.Stop();
    host.ExitAll();
    const SIZE_T after = Memory().PagefileUsage;

    const SIZE_T peakGrowth = peak - before;
    const long long leftover = (long long)after - (long long)before;
    const long long buffers = (figures.largestFramePixels + figures.largestMaskPixels) * 6;
    std::printf("soak (wine, seed %u): %s; private bytes grew by at most %lu during the run (the two largest "
                "buffers: %lld), %lld after ExitFilter\n",
                unsigned(plan.seed), DescribeSoak(figures).c_str(), (unsigned long)peakGrowth, buffers, leftover);
    EXPECT_EQ(figures.mismatches, 0) << figures.firstMismatch;
    EXPECT_EQ(figures.frames, plan.frames);
    EXPECT_GT(figures.maskModeFrames, plan.frames / 10);
    EXPECT_GT(figures.maskBuilds, plan.frames / 1000);
    EXPECT_GT(figures.refusedLoads, 0);
    EXPECT_EQ(messageBoxes, figures.refusedLoads);
    EXPECT_LT(leftover, (long long)kLeftoverAllowance);
    // The test holds its own copies of a frame and a mask beside the filters' buffers.
    EXPECT_LT((long long)peakGrowth, 3 * buffers + (long long)kLeftoverAllowance);
}
}  // namespace
