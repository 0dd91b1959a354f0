// The mask blends against their peer (bench/blend_peer.h), the traffic floor
// (bench/traffic_floor.h) and memcpy, on the same frames and masks in one run:
// for each frame size, mask, blend and level (the widest this CPU runs, then
// SSE2 forced, with the peer and the floor of the same width), the four are
// timed frame by frame in turn; each ratio is the median of the rounds'
// ratios, so that a neighbour's load on the memory moves all alike. Before timing, the plug-in's frame is
// checked equal to the peer's and the plain kernels' frame. Native and as
// velmora-blend-bench.exe under wine:
//   velmora_blend_bench --csv=PATH
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "apply/range_apply.h"
#include "bench/bench_arguments.h"
#include "bench/bench_cpu.h"
#include "bench/bench_scenes.h"
#include "bench/blend_peer.h"
#include "bench/traffic_floor.h"
#include "simd/kernel_level.h"

namespace {
// Pixels from a page boundary, as the host's and the start filter's buffers are.
class PagePixels {
public:
    // The size is fixed here and the pixels start as zeros. The 4096 extra bytes leave room to
    // move the start up to the next page boundary.
    explicit PagePixels(size_t count) : storage_(count * sizeof(PixelYc) + 4096) {
        const uintptr_t start = reinterpret_cast<uintptr_t>(storage_.data());
        first_ = reinterpret_cast<PixelYc*>(storage_.data() + (4096 - start % 4096) % 4096);
    }
    PixelYc* data() { return first_; }

private:
    std::vector<unsigned char> storage_;
    // Points into storage_, so a copied object would share the first one's pixels.
    PixelYc* first_;
};

struct MaskKind {
    // Written to the CSV without quotes, so it must hold no comma.
    const char* name;
    PixelYc (*weight)(int32_t x, int32_t y, const SceneSize& size);
};
const MaskKind kMasks[] = {
    {"smooth greys", SmoothWeight},
    {"runs 90 b/w 10 ramp", RunsWeight},
    {"ellipse with grey rim", BlackWhiteWeight},
    {"rectangle mostly white", WhiteRectangleWeight},
    {"rectangle mostly black", BlackRectangleWeight},
};

// Any level but Avx2 is called SSE2, so Plain must not be passed here.
const char* NameOf(KernelLevel level) { return level == KernelLevel::Avx2 ? "AVX2" : "SSE2"; }

// The buffers of one frame size, rows packed at width; the stride in size is not used. size and
// pixels are declared before the buffers because members are initialised in that order and the
// buffers need the count.
struct Frames {
    SceneSize size;
    size_t pixels;
    // original is written only by the constructor. The blends change frame in place, and Reset
    // brings it back from original.
    PagePixels original, frame, saved, copy, mask;
    explicit Frames(SceneSize s)
        : size(s), pixels(size_t(s.width) * s.height), original(pixels), frame(pixels), saved(pixels),
          copy(pixels), mask(pixels) {
        for (size_t i = 0; i < pixels; ++i) {
            original.data()[i] =
                PixelYc{int16_t(i * 37 % 4097), int16_t(i * 11 % 2001 - 1000), int16_t(i % 1601 - 800)};
            saved.data()[i] = PixelYc{int16_t(i * 13 % 4097), int16_t(i * 7 % 2001 - 1000), int16_t(i % 999 - 500)};
        }
        Reset();
    }
    void Reset() { std::memcpy(frame.data(), original.data(), pixels * sizeof(PixelYc)); }
    // Overwrites every weight, so one Frames can serve all the masks in turn.
    void DrawMask(const MaskKind& kind) {
        for (int32_t y = 0; y < size.height; ++y)
            for (int32_t x = 0; x < size.width; ++x) mask.data()[size_t(y) * size.width + x] = kind.weight(x, y, size);
    }
    // whiteKept becomes keepInside; saved stands in for the start filter's snapshot.
    RangeStateBlock Range(bool whiteKept) {
        RangeStateBlock range{};
        range.keepInside = whiteKept;
        range.maxWidth = size.width;
        range.maxHeight = size.height;
        range.snapshot = saved.data();
        range.right = size.width;
        range.bottom = size.height;
        range.mask = mask.data();
        return range;
    }
    void Plugin(bool whiteKept) {
        ApplyRange(Range(whiteKept), ApplyFrame{frame.data(), size.width, size.height, size.width}, kernels);
    }
    // SameFrames and Measure replace this before they call Plugin, to choose the level that runs.
    ApplyKernels kernels = SelectApplyKernels(SupportedKernelLevel());
    // Hands over one packed row at a time, so row y starts at y * width in all three buffers. The
    // result stays in frame, and the next blend starts from it.
    void Peer(PeerBlendRowFn row) {
        for (int32_t y = 0; y < size.height; ++y) {
            const size_t at = size_t(y) * size.width;
            row(frame.data() + at, saved.data() + at, mask.data() + at, size.width);
        }
    }
    // Walks the same rows with the same pointers as Peer, so that their times can be compared.
    void Floor(FloorRowFn row) {
        for (int32_t y = 0; y < size.height; ++y) {
            const size_t at = size_t(y) * size.width;
            row(frame.data() + at, saved.data() + at, mask.data() + at, size.width);
        }
    }
    void Memcpy() { std::memcpy(copy.data(), frame.data(), pixels * sizeof(PixelYc)); }
    // other must hold at least pixels entries, as a FrameCopy of the same Frames does.
    bool FrameEquals(const std::vector<PixelYc>& other) {
        return std::memcmp(frame.data(), other.data(), pixels * sizeof(PixelYc)) == 0;
    }
    std::vector<PixelYc> FrameCopy() { return std::vector<PixelYc>(frame.data(), frame.data() + pixels); }
};

using Clock = std::chrono::steady_clock;
// A template, so the lambda is called directly and no wrapper's call is timed with it.
template <typename Run>
double Nanoseconds(Run run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}
// Sorts its own copy, which leaves the caller's rounds in order. An even count gives the upper of
// the two middle values; an empty list is not allowed.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Row {
    SceneSize size;
    std::string mask, blend, level;
    double plugin, peer, floor, copy;  // median ns per frame
    // Not the ratios of the medians above: rounds of 10/5, 12/4 and 9/3 have the median ratio 3,
    // while their median times give 10/4 = 2.5.
    double toPeer, toFloor, toMemcpy, peerToMemcpy;  // medians of the rounds' ratios
};

// Plain kernels, plug-in and peer on one frame each: false if any two differ.
bool SameFrames(Frames& frames, bool whiteKept, PeerBlendRowFn peer, KernelLevel fast) {
    // Each of the three blends must start from the same pixels, hence a Reset before each.
    frames.Reset();
    frames.kernels = SelectApplyKernels(KernelLevel::Plain);
    frames.Plugin(whiteKept);
    // Copied out now, since the next Reset overwrites the frame.
    const std::vector<PixelYc> plain = frames.FrameCopy();
    frames.Reset();
    frames.kernels = SelectApplyKernels(fast);
    frames.Plugin(whiteKept);
    const bool pluginSame = frames.FrameEquals(plain);
    frames.Reset();
    frames.Peer(peer);
    // Both are compared with the plain frame, so if both match it they also match each other.
    return pluginSame && frames.FrameEquals(plain);
}

Row Measure(Frames& frames, const MaskKind& mask, bool whiteKept, KernelLevel level) {
    const PeerBlendRowFn peer = PeerBlendRow(level, whiteKept);
    const FloorRowFn floor = TrafficFloorRow(level);
    frames.kernels = SelectApplyKernels(level);
    // Once is enough: the rounds need equal work, not equal pixels, and let each blend run on the
    // frame the last one left.
    frames.Reset();
    // This trial run only sets the number of rounds. The lower bound of 1 ns keeps the division
    // finite and its result within int.
    const double once = std::max(1.0, Nanoseconds([&] { frames.Peer(peer); }));
    // About 0.3 s for four runs a round: a 2 ms peer gives 0.3e9 / 8e6 = 37 rounds. From 5 ms
    // upwards the minimum of 15 applies, and a very fast frame stops at 301.
    const int rounds = std::clamp(int(0.3e9 / (4 * once)), 15, 301);
    std::vector<double> plugin, peers, floors, copies, toPeer, toFloor, toMemcpy, peerToMemcpy;
    for (int round = 0; round < rounds; ++round) {
        // Either blend first in turn, so that neither always follows memcpy.
        if (round % 2) plugin.push_back(Nanoseconds([&] { frames.Plugin(whiteKept); }));
        peers.push_back(Nanoseconds([&] { frames.Peer(peer); }));
        if (round % 2 == 0) plugin.push_back(Nanoseconds([&] { frames.Plugin(whiteKept); }));
        floors.push_back(Nanoseconds([&] { frames.Floor(floor); }));
        copies.push_back(Nanoseconds([&] { frames.Memcpy(); }));
        // One of the two branches above has run, so every back() is this round's time and the
        // ratio compares neighbours in time.
        toPeer.push_back(plugin.back() / peers.back());
        toFloor.push_back(plugin.back() / floors.back());
        toMemcpy.push_back(plugin.back() / copies.back());
        peerToMemcpy.push_back(peers.back() / copies.back());
    }
    // Filled by position, so the order must follow Row's declaration; two doubles exchanged here
    // would still compile.
    return Row{frames.size,      mask.name,           whiteKept ? "white kept" : "white restored",
               NameOf(level),    Median(plugin),      Median(peers),
               Median(floors),   Median(copies),      Median(toPeer),
               Median(toFloor),  Median(toMemcpy),    Median(peerToMemcpy)};
}
}  // namespace

int main(int argc, char** argv) {
    const std::string csvPath = TakeCsvPath(&argc, argv, false);
    if (csvPath.empty()) return 2;
    const KernelLevel fast = SupportedKernelLevel();
    std::printf("CPU: %s\nblend, peer and floor at %s%s; each ratio the median of its rounds' ratios, all in this"
                " run\n", BenchCpuModel().c_str(), NameOf(fast), fast == KernelLevel::Avx2 ? ", then at SSE2" : "");
    // The widest level first; on a CPU whose widest is SSE2 that is the only entry, so nothing is
    // measured twice.
    std::vector<KernelLevel> levels{fast};
    if (fast != KernelLevel::Sse2) levels.push_back(KernelLevel::Sse2);
    {
        // The clock and the memory warmed up before anything is timed.
        Frames frames(SceneSize{1280, 720, 1280});
        // The kernels need a drawn mask here too. These buffers are freed at the end of the block,
        // before the measured ones are allocated.
        frames.DrawMask(kMasks[0]);
        // The clock is read between frames, so the last one may run past the 300 ms.
        for (const auto start = Clock::now(); Clock::now() - start < std::chrono::milliseconds(300);)
            frames.Peer(PeerBlendRow(fast, true));
    }
    // Rows are gathered first and printed after the last measurement, so that no output falls
    // between timings.
    std::vector<Row> rows;
    bool allSame = true;
    for (const SceneSize& size :
         {SceneSize{1280, 720, 1280}, SceneSize{1920, 1080, 1920}, SceneSize{3840, 2160, 3840}}) {
        Frames frames(size);
        for (const MaskKind& mask : kMasks) {
            // Drawn once per mask; the blends read it and leave it unchanged for both levels and
            // both directions.
            frames.DrawMask(mask);
            for (KernelLevel level : levels)
                for (bool whiteKept : {true, false}) {
                    if (!SameFrames(frames, whiteKept, PeerBlendRow(level, whiteKept), level)) {
                        std::fprintf(stderr, "%dx%d, %s, %s, %s: the plug-in, the peer and the plain kernels differ\n",
                                     int(size.width), int(size.height), mask.name, whiteKept ? "kept" : "restored",
                                     NameOf(level));
                        // A difference does not end the run: the combination is still measured and
                        // reported, and the exit code tells of it.
                        allSame = false;
                    }
                    rows.push_back(Measure(frames, mask, whiteKept, level));
                }
        }
    }

    // If the file cannot be opened, the table is still printed and the program returns 1.
    std::FILE* csv = std::fopen(csvPath.c_str(), "w");
    if (csv)
        std::fprintf(csv, "width,height,mask,blend,level,ns_per_pixel,ratio_to_peer,ratio_to_floor,ratio_to_memcpy,"
                          "peer_ns_per_pixel,peer_ratio_to_memcpy,floor_ns_per_pixel\n");
    std::printf("%-9s  %-23s  %-14s  %-5s  %8s  %7s  %8s  %8s  %13s  %13s\n", "size", "mask", "blend", "level",
                "ns/px", "x peer", "x floor", "x memcpy", "peer ns/px", "peer x memcpy");
    for (const Row& r : rows) {
        // Times are per frame and are divided down to a pixel here; the ratios are free of the
        // frame's size and are printed as they are.
        const double pixels = double(r.size.width) * r.size.height;
        const std::string size = std::to_string(r.size.width) + "x" + std::to_string(r.size.height);
        std::printf("%-9s  %-23s  %-14s  %-5s  %8.3f  %7.2f  %8.2f  %8.2f  %13.3f  %13.2f\n", size.c_str(),
                    r.mask.c_str(), r.blend.c_str(), r.level.c_str(), r.plugin / pixels, r.toPeer, r.toFloor,
                    r.toMemcpy, r.peer / pixels, r.peerToMemcpy);
        if (csv)
            std::fprintf(csv, "%d,%d,%s,%s,%s,%.4f,%.3f,%.3f,%.3f,%.4f,%.3f,%.4f\n", int(r.size.width),
                         int(r.size.height), r.mask.c_str(), r.blend.c_str(), r.level.c_str(), r.plugin / pixels,
                         r.toPeer, r.toFloor, r.toMemcpy, r.peer / pixels, r.peerToMemcpy, r.floor / pixels);
    }
    if (csv) std::fclose(csv);
    // 0 needs both equal frames throughout and an opened CSV; a wrong command line has already
    // returned 2.
    return allSame && csv ? 0 : 1;
}
