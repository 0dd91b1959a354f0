// The per-frame kernels under Google Benchmark (Linux i386): medians of
// repetitions, reported as ns per pixel and as a ratio to memcpy of the frame,
// which each benchmark times after every frame of its kernel. The table goes to
// stdout, Google Benchmark's own report of every repetition to stderr.
//   velmora_bench --csv=PATH [benchmark options]
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_arguments.h"
#include "bench/bench_cpu.h"
#include "bench/bench_scenes.h"

namespace {
using Clock = std::chrono::steady_clock;
// A duration of double nanoseconds takes any clock tick without rounding to whole units.
double Nanoseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::nano>(to - from).count();
}

// Filled by main before the run and read by ReportRuns, which needs the kernel name and scene size
// as values, while a Run carries them only inside its name.
std::map<std::string, BenchResult> registered;  // by benchmark name

class MedianCollector : public benchmark::ConsoleReporter {
public:
    // Colours on a terminal only: a redirected log gets plain text.
    MedianCollector() : ConsoleReporter(isatty(fileno(stderr)) ? OO_ColorTabular : OO_Tabular) {
        SetOutputStream(&std::cerr);
        SetErrorStream(&std::cerr);
    }
    // In place of the library's own context, which warns that the library was built as DEBUG: Debian's is
    // (without NDEBUG), but every time here is this program's clock around one frame, handed over as
    // manual time, so none of the library's code runs inside a timing.
    bool ReportContext(const Context& context) override {
        name_field_width_ = context.name_field_width;
        printed_header_ = false;
        prev_counters_.clear();
        GetErrorStream() << "CPU: " << BenchCpuModel() << "; each time is this program's clock around one frame\n";
        return true;
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
            const auto found = registered.find(run.run_name.function_name);
            if (found == registered.end()) continue;
            BenchResult result = found->second;
            result.medianNanoseconds = run.GetAdjustedRealTime();  // the unit is ns
            const auto paired = run.counters.find("memcpy_ns");
            result.pairedMemcpyNanoseconds = paired != run.counters.end() ? double(paired->second) : 0;
            results.push_back(result);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::vector<BenchResult> results;
};
}  // namespace

int main(int argc, char** argv) {
    const std::string csvPath = TakeCsvPath(&argc, argv, true);
    if (csvPath.empty()) return 2;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    PrintKernelLevels();

    for (const SceneSize& size : BenchSceneSizes())
        for (const BenchKernel& kernel : BenchKernels()) {
            const std::string name = kernel.name + "/" + std::to_string(size.width) + "x" +
                                     std::to_string(size.height) + "/stride:" + std::to_string(size.stride);
            auto run = kernel.runOneFrame;
            auto copy = BenchKernels().front().runOneFrame;
            registered[name] = BenchResult{kernel.name, size, 0, 0};
            benchmark::RegisterBenchmark(name.c_str(),
                                         [size, run, copy](benchmark::State& state) {
                                             UseScene(size);
                                             double memcpyNanoseconds = 0;
                                             for (auto _ : state) {
                                                 const auto start = Clock::now();
                                                 run();
                                                 const auto between = Clock::now();
                                                 copy();
                                                 memcpyNanoseconds += Nanoseconds(between, Clock::now());
                                                 state.SetIterationTime(Nanoseconds(start, between) * 1e-9);
                                             }
                                             state.counters["memcpy_ns"] = benchmark::Counter(
                                                 memcpyNanoseconds, benchmark::Counter::kAvgIterations);
                                         })
                ->Repetitions(7)
                ->ReportAggregatesOnly(true)
                ->MinTime(0.1)
                ->UseManualTime()
                ->Unit(benchmark::kNanosecond);
        }
    MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    ReleaseScene();
    return WriteBenchReport(collector.results, csvPath) ? 0 : 1;
}
