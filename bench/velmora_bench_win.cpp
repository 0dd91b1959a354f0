// The per-frame kernels as the Windows DLLs build them, timed with the
// performance counter, for runs under wine or on Windows:
//   velmora-bench.exe --csv=PATH
// Each kernel: one warm-up frame, then 7 repetitions of at least 50 ms of its
// frames, each frame followed by a memcpy of the frame as the native program
// times them; the medians give the ratio.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench_arguments.h"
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

double TimeFrame(void (*runOneFrame)()) {
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    runOneFrame();
    QueryPerformanceCounter(&end);
    return Seconds(start, end);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The kernel's and memcpy's median frame times. Frame by frame in turn, so that the memcpy meets the
// cache as the kernel leaves it: memcpy after memcpy would find the frame and its copy in the cache
// wherever both fit in it.
BenchResult Measure(const BenchKernel& kernel, void (*copy)(), const SceneSize& size) {
    const double once = std::max(TimeFrame(kernel.runOneFrame), 1e-7);
    const int frames = std::max(1, int(0.05 / once));
    std::vector<double> kernelTimes, copyTimes;
    for (int repetition = 0; repetition < 7; ++repetition) {
        double kernelSeconds = 0, copySeconds = 0;
        for (int frame = 0; frame < frames; ++frame) {
            kernelSeconds += TimeFrame(kernel.runOneFrame);
            copySeconds += TimeFrame(copy);
        }
        kernelTimes.push_back(kernelSeconds / frames * 1e9);
        copyTimes.push_back(copySeconds / frames * 1e9);
    }
    return BenchResult{kernel.name, size, Median(kernelTimes), Median(copyTimes)};
}
}  // namespace

int main(int argc, char** argv) {
    const std::string csvPath = TakeCsvPath(&argc, argv, false);
    if (csvPath.empty()) return 2;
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
