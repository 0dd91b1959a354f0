// The per-frame kernels as the Windows DLLs build them, timed with the
// performance counter, for runs under wine or on Windows:
//   velmora-bench.exe [csv path]
// Each kernel: one warm-up frame, then 7 repetitions of at least 50 ms, each
// followed by as many memcpy frames; the medians give the ratio.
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

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The kernel's and memcpy's median frame times, their repetitions taken in turn.
BenchResult Measure(const BenchKernel& kernel, void (*copy)(), const SceneSize& size) {
    const double once = std::max(TimeFrames(kernel.runOneFrame, 1), 1e-7);
    const int frames = std::max(1, int(0.05 / once));
    std::vector<double> kernelTimes, copyTimes;
    for (int repetition = 0; repetition < 7; ++repetition) {
        kernelTimes.push_back(TimeFrames(kernel.runOneFrame, frames) / frames * 1e9);
        copyTimes.push_back(TimeFrames(copy, frames) / frames * 1e9);
    }
    return BenchResult{kernel.name, size, Median(kernelTimes), Median(copyTimes)};
}
}  // namespace

int main(int argc, char** argv) {
    const std::string csvPath = argc > 1 ? argv[1] : "bench-results.csv";
    PrintKernelLevels();
    std::vector<BenchResult> results;
    for (const SceneSize& size : BenchSceneSizes()) {
        UseScene(size);
        for (const BenchKernel& kernel : BenchKernels())
            results.push_back(Measure(kernel, BenchKernels().front().runOneFrame, size));
    }
    ReleaseScene();
    return WriteBenchReport(results, csvPath) ? 0 : 1;
}
