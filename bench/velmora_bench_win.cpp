// The per-frame kernels as the Windows DLLs build them, timed with the
// performance counter, for runs under wine or on Windows:
//   velmora-bench.exe [csv path]
// Each kernel: one warm-up frame, then 7 repetitions of at least 50 ms; the
// median frame time is reported, with its ratio to memcpy of the frame.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench_scenes.h"

namespace {
double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return double(f.QuadPart);
    }();
    return double(to.QuadPart - from.QuadPart) / frequency;
}

double TimeFrames(void (*runOneFrame)(), int frames) {
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    for (int i = 0; i < frames; ++i) runOneFrame();
    QueryPerformanceCounter(&end);
    return Seconds(start, end);
}

double MedianNanosecondsPerFrame(void (*runOneFrame)()) {
    const double once = std::max(TimeFrames(runOneFrame, 1), 1e-7);
    const int frames = std::max(1, int(0.05 / once));
    std::vector<double> perFrame;
    for (int repetition = 0; repetition < 7; ++repetition)
        perFrame.push_back(TimeFrames(runOneFrame, frames) / frames * 1e9);
    std::sort(perFrame.begin(), perFrame.end());
    return perFrame[perFrame.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
    const std::string csvPath = argc > 1 ? argv[1] : "bench-results.csv";
    std::vector<BenchResult> results;
    for (const SceneSize& size : BenchSceneSizes()) {
        UseScene(size);
        for (const BenchKernel& kernel : BenchKernels())
            results.push_back(BenchResult{kernel.name, size, MedianNanosecondsPerFrame(kernel.runOneFrame)});
    }
    return WriteBenchReport(results, csvPath) ? 0 : 1;
}
