// Whole loads of large BMP files against one plain read of the same file into
// new memory, timed in turn in the same run: the reader's road (read, headers,
// the build of a 640 x 360 mask) and the start library's, our host loading the
// built Velmora.auf and ticking ビットマップ on a slot that holds the file, so
// that UpdateSettings loads it and builds the mask. Each ratio is the median of
// the rounds' ratios. Natively and as velmora-load-bench.exe under wine:
//   velmora_load_bench --csv=PATH [text of the files' names to time, the others skipped]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_arguments.h"
#include "bench/bench_cpu.h"
#include "pair/start_controls.h"
#include "start/bitmap/bitmap_file.h"
#include "start/bitmap/bitmap_layout.h"
#include "start/bitmap/bmp_header.h"
#include "start/bitmap/mask_render.h"
#include "testhost/emulator/colour_conversion.h"
#include "testhost/tools/file_paths.h"
#include "testhost/emulator/host.h"
#include "tests/support/bmp_fixture.h"

namespace {
using namespace bmp_header;

constexpr int32_t kMaskWidth = 640, kMaskHeight = 360;
constexpr uint64_t kMiB = 1024 * 1024;

// Headers of 40 bytes, the pixels at byte 54; colour entries, 4 bytes each, come last.
std::vector<uint8_t> Headers(uint16_t bitCount, uint32_t compression, int32_t width, int32_t rows) {
    std::vector<uint8_t> bytes(kFileHeaderSize + kInfoHeaderSize);
    PokeLittle16(bytes, kMagicPosition, kMagic);
    PokeLittle32(bytes, kOffBitsPosition, uint32_t(bytes.size()));
    PokeLittle32(bytes, kInfoSizePosition, uint32_t(kInfoHeaderSize));
    PokeLittle32(bytes, kWidthPosition, uint32_t(width));
    PokeLittle32(bytes, kHeightPosition, uint32_t(rows));
    PokeLittle16(bytes, kBitCountPosition, bitCount);
    PokeLittle32(bytes, kCompressionPosition, compression);
    return bytes;
}

// The colour table behind the pixels; with a short one, the info header is made to run on to it, so that
// the table is the file's last bytes and the entries past them lie outside the file.
void PutTable(std::vector<uint8_t>& bytes, uint32_t entries, bool shortTable) {
    if (shortTable) PokeLittle32(bytes, kInfoSizePosition, uint32_t(bytes.size() - kFileHeaderSize));
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t grey = uint8_t(entries > 1 ? i * 255 / (entries - 1) : 0);
        bytes.insert(bytes.end(), {grey, grey, grey, 0});
    }
    PokeLittle32(bytes, 2, uint32_t(bytes.size()));
}

// Packed rows, then the table: indices 0 to 127 at 8 bits with the whole table, 0 everywhere else.
std::vector<uint8_t> RowsFile(uint16_t bitCount, int32_t width, int32_t rows, uint32_t tableEntries, bool shortTable) {
    std::vector<uint8_t> bytes = Headers(bitCount, 0, width, rows);
    const size_t start = bytes.size(), stride = BmpRowBytes(bitCount, width);
    bytes.resize(start + stride * size_t(rows));
    // Indices below the table's last entry: a picture that never names it is the costly one to check.
    const uint8_t low = tableEntries > 1 && bitCount == 8 ? 0x7F : 0x00;
    for (size_t i = start; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 37 + i / 4099) & low;
    PutTable(bytes, tableEntries, shortTable);
    return bytes;
}

// 8-bit run lengths of index 0 across every row, runs of 255 pixels: the stream's costliest bytes per
// byte, a command every two, up to about the size asked for.
std::vector<uint8_t> RunsFile(int32_t width, uint64_t streamBytes) {
    const size_t runs = size_t(width + 254) / 255, rowBytes = 2 * runs + 2;
    const int32_t rows = int32_t(streamBytes / rowBytes);
    std::vector<uint8_t> bytes = Headers(8, 1, width, rows);
    bytes.reserve(bytes.size() + rowBytes * size_t(rows) + 8);
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t left = width; left > 0; left -= 255) bytes.insert(bytes.end(), {uint8_t(std::min(left, 255)), 0});
        bytes.insert(bytes.end(), {0, 0});
    }
    bytes.insert(bytes.end(), {0, 1});
    PutTable(bytes, 1, true);
    return bytes;
}

// One row as wide as a picture can be, its run-length stream the same run of index 0 repeated up to about
// the size asked for, then the end of the bitmap and the table: the stream's commands cost the most per
// byte, and with a short table every run is checked. run: the run's bytes, a command first.
std::vector<uint8_t> WideRowFile(uint16_t bitCount, std::vector<uint8_t> run, uint64_t streamBytes,
                                 uint32_t tableEntries, bool shortTable) {
    std::vector<uint8_t> bytes = Headers(bitCount, bitCount == 8 ? 1 : 2, INT32_MAX, 1);
    const size_t runs = size_t(streamBytes / run.size());
    bytes.reserve(bytes.size() + runs * run.size() + 2 + 4 * tableEntries);
    for (size_t i = 0; i < runs; ++i) bytes.insert(bytes.end(), run.begin(), run.end());
    bytes.insert(bytes.end(), {0, 1});
    PutTable(bytes, tableEntries, shortTable);
    return bytes;
}

using Clock = std::chrono::steady_clock;
double Milliseconds(const std::function<bool()>& run, bool* ok) {
    const auto start = Clock::now();
    *ok = run() && *ok;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The least a load can cost: the file opened, memory for it allocated and the whole file read into it.
// The memory is given back after the timing, as a load's is.
bool PlainRead(const std::string& path, size_t size, std::unique_ptr<uint8_t[]>* held) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return false;
    held->reset(new uint8_t[size]);
    const bool read = std::fread(held->get(), 1, size, in) == size;
    std::fclose(in);
    return read;
}

// The reader's road alone: the file read, its layout checked, the mask built; the file held until dropped.
bool ReaderLoad(const std::string& path, std::vector<PixelYc>& mask, std::unique_ptr<BitmapFile>* held) {
    held->reset(new BitmapFile);
    BitmapFile& file = **held;
    BitmapLayout layout;
    return file.Load(path.c_str(), &layout) == 1 &&
           RenderMask(file.Bytes(), layout, mask.data(), kMaskWidth, kMaskHeight, ConvertRgbArrayToYc);
}

// The start library in our host, the file in slot 0, the region the mask's size.
class LibraryLoad {
public:
    LibraryLoad(const std::string& library, const std::string& path) {
        using namespace start_controls;
        start_ = host_.LoadPlugin(library);
        if (!start_) return;
        start_->store->Save(SlotKey(kSlotNameKeyFormat, 0), FileNameOf(path));
        start_->store->Save(SlotKey(kSlotPathKeyFormat, 0), path);
        host_.InitAll();
        host_.SetTrack(start_, kTrackWidth, kMaskWidth, false);
        host_.SetTrack(start_, kTrackHeight, kMaskHeight, false);
    }
    ~LibraryLoad() {
        if (start_) host_.ExitAll();
    }
    // Mask mode on: UpdateSettings loads the file and builds the mask. Off again untimed, which drops the file.
    bool Load() {
        if (!start_) return false;
        host_.SetCheck(start_, start_controls::kCheckBitmap, 1);
        return start_->checkValues[start_controls::kCheckBitmap] == 1;
    }
    void Drop() {
        if (start_) host_.SetCheck(start_, start_controls::kCheckBitmap, 0);
    }

private:
    Host host_;
    HostedFilter* start_ = nullptr;
};

struct Row {
    std::string file, road;
    double megabytes, loadMs, readMs, toRead;
};

// Load and plain read in turn, either first every other round.
Row Measure(const std::string& name, const std::string& road, const std::string& path, size_t size,
            const std::function<bool()>& load, const std::function<void()>& afterLoad, bool* ok) {
    std::vector<double> loads, reads, ratios;
    std::unique_ptr<uint8_t[]> read;
    auto timeRead = [&] {
        reads.push_back(Milliseconds([&] { return PlainRead(path, size, &read); }, ok));
        read.reset();
    };
    for (int round = 0; round < 9; ++round) {
        if (round % 2) timeRead();
        loads.push_back(Milliseconds(load, ok));
        afterLoad();
        if (round % 2 == 0) timeRead();
        ratios.push_back(loads.back() / reads.back());
    }
    return Row{name, road, size / double(kMiB), Median(loads), Median(reads), Median(ratios)};
}
}  // namespace

int main(int argc, char** argv) {
    const std::string csvPath = TakeCsvPath(&argc, argv, true);
    if (csvPath.empty() || argc > 2) {
        if (!csvPath.empty()) std::fprintf(stderr, "usage: %s --csv=PATH [text of the files' names to time]\n", argv[0]);
        return 2;
    }
    const std::string only = argc > 1 ? argv[1] : "";
    std::printf("CPU: %s\n", BenchCpuModel().c_str());
    struct Case {
        std::string name;
        std::function<std::vector<uint8_t>()> make;
    };
    const Case cases[] = {
        {"1-bit 32768x16384 with 1 of 2 colours", [] { return RowsFile(1, 32768, 16384, 1, true); }},
        {"RLE8 runs of 64 MiB with 1 of 256 colours", [] { return RunsFile(32768, 64 * kMiB); }},
        {"8-bit 8192x4096 with the whole table", [] { return RowsFile(8, 8192, 4096, 256, false); }},
        {"1-bit 32768x24576 with the whole table", [] { return RowsFile(1, 32768, 24576, 2, false); }},
        // One row 2^31 - 1 wide, the colour table at the end.
        {"RLE4 literals of 3, wide row, 1 of 16 colours",
         [] { return WideRowFile(4, {0, 3, 0, 0}, 64 * kMiB, 1, true); }},
        {"RLE4 literals of 3, wide row, whole table",
         [] { return WideRowFile(4, {0, 3, 0, 0}, 64 * kMiB, 16, false); }},
        {"RLE4 runs of 1, wide row, 1 of 16 colours", [] { return WideRowFile(4, {1, 0}, 64 * kMiB, 1, true); }},
        {"RLE8 literals of 3, wide row, 1 of 256 colours",
         [] { return WideRowFile(8, {0, 3, 0, 0, 0, 0}, 64 * kMiB, 1, true); }},
        {"RLE8 runs of 1, wide row, 1 of 256 colours", [] { return WideRowFile(8, {1, 0}, 64 * kMiB, 1, true); }},
        {"RLE8 runs of 255, wide row, 1 of 256 colours",
         [] { return WideRowFile(8, {255, 0}, 64 * kMiB, 1, true); }},
        // Rows of one pixel, 4 bytes each: the scan row by row.
        {"1-bit 1x16M with 1 of 2 colours", [] { return RowsFile(1, 1, 16 << 20, 1, true); }},
        {"2-bit 1x16M with 1 of 4 colours", [] { return RowsFile(2, 1, 16 << 20, 1, true); }},
        {"4-bit 1x16M with 1 of 16 colours", [] { return RowsFile(4, 1, 16 << 20, 1, true); }},
        {"8-bit 1x16M with 1 of 256 colours", [] { return RowsFile(8, 1, 16 << 20, 1, true); }},
    };
    const std::string library = JoinPath(ProgramFolder(), "Velmora.auf");
    const std::string path = "velmora-load-bench.bmp";
    std::vector<Row> rows;
    bool ok = true;
    std::vector<PixelYc> mask(size_t(kMaskWidth) * kMaskHeight);
    for (const Case& c : cases) {
        if (c.name.find(only) == std::string::npos) continue;
        const std::vector<uint8_t> bytes = c.make();
        if (!WriteBytes(path, bytes)) return 1;
        std::unique_ptr<uint8_t[]> warm;
        PlainRead(path, bytes.size(), &warm);  // the file in the system's cache before anything is timed
        warm.reset();
        std::unique_ptr<BitmapFile> held;
        rows.push_back(Measure(c.name, "reader", path, bytes.size(), [&] { return ReaderLoad(path, mask, &held); },
                               [&] { held.reset(); }, &ok));
        {
            LibraryLoad start(library, AbsolutePath(path));
            rows.push_back(Measure(c.name, "Velmora.auf", path, bytes.size(), [&] { return start.Load(); },
                                   [&] { start.Drop(); }, &ok));
        }
        std::remove(path.c_str());
        if (!ok) {
            std::fprintf(stderr, "%s: a load or a read failed\n", c.name.c_str());
            return 1;
        }
    }

    std::FILE* csv = std::fopen(csvPath.c_str(), "w");
    if (csv) std::fprintf(csv, "file,road,mib,load_ms,read_ms,ratio_to_read\n");
    std::printf("%-48s %-12s %7s %9s %9s %7s\n", "file", "road", "MiB", "load ms", "read ms", "x read");
    for (const Row& r : rows) {
        std::printf("%-48s %-12s %7.1f %9.2f %9.2f %7.2f\n", r.file.c_str(), r.road.c_str(), r.megabytes, r.loadMs,
                    r.readMs, r.toRead);
        if (csv)
            // Quoted: a file's name holds commas.
            std::fprintf(csv, "\"%s\",%s,%.1f,%.3f,%.3f,%.3f\n", r.file.c_str(), r.road.c_str(), r.megabytes,
                         r.loadMs, r.readMs, r.toRead);
    }
    if (csv) std::fclose(csv);
    return csv ? 0 : 1;
}
