// The mask build from a held BMP file: host conversion calls, pixels converted
// and the median time of a build, for large pictures into common mask sizes.
// Each case times the plain road (decode the whole picture, then scale) and the
// plug-in's build in the mask's size in the same run, and reports their ratio.
// Whole loads are load_bench.cpp's.
//   velmora_mask_build_bench --csv=PATH
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_arguments.h"
#include "start/bitmap/bitmap_file.h"
#include "start/bitmap/bitmap_layout.h"
#include "start/bitmap/bmp_header.h"
#include "start/bitmap/byte_reader.h"
#include "start/bitmap/mask_render.h"
#include "testhost/emulator/colour_conversion.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/counting_conversion.h"
#include "tests/support/mask_model.h"

namespace {
// A smooth 24-bit picture, so that no two rows are alike.
std::vector<uint8_t> Picture24(int32_t width, int32_t rows) {
    BmpPicture picture = Picture(24, width, {});
    picture.rows.assign(size_t(rows), std::vector<uint32_t>(size_t(width)));
    // The top byte ramps across the columns and the middle one down the rows, each reaching 254 at
    // most in the sizes used here. Over 4320 rows the middle byte changes only about every 17
    // rows, so it is the low byte, c + r, that tells neighbouring rows apart.
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < width; ++c)
            picture.rows[size_t(r)][size_t(c)] =
                uint32_t((c * 255 / width) << 16 | (r * 255 / rows) << 8 | ((c + r) & 255));
    return MakeBmp(picture);
}

// The counts are those of the last run alone, while the time is the median over all runs.
struct Figures {
    int64_t calls, pixels;
    double medianMilliseconds;
};

// Needs at least one run, and a build that does the same work each time, since the counter is
// cleared before every run. With an odd number of runs the element taken is the true median: index
// 2 of 5, index 4 of 9.
Figures Measure(const std::function<void()>& build, int runs) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        gConversionCount = {};
        const auto start = std::chrono::steady_clock::now();
        build();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return Figures{gConversionCount.calls, gConversionCount.pixels, times[times.size() / 2]};
}
}  // namespace

// Returns 2 without a CSV path, and 1 when a file step fails or the two roads disagree.
int main(int argc, char** argv) {
    const std::string csvPath = TakeCsvPath(&argc, argv, false);
    if (csvPath.empty()) return 2;
    std::FILE* csv = std::fopen(csvPath.c_str(), "w");
    if (!csv) return 1;
    std::fprintf(csv, "picture_width,picture_height,bits,mask_width,mask_height,road,host_calls,pixels_converted,"
                      "median_ms,ratio_to_whole\n");
    struct Case {
        int32_t pictureWidth, pictureRows, width, height;
    };
    // Two reductions, by 12 and by 4 in each direction, then an enlargement, by 1.875 across and
    // 1.5 down.
    const Case cases[] = {{7680, 4320, 640, 360}, {7680, 4320, 1920, 1080}, {1024, 720, 1920, 1080}};
    std::printf("%-17s %-10s %-12s %11s %13s %11s %9s\n", "picture", "mask", "road", "host calls", "pixels conv.",
                "median ms", "ratio");
    for (const Case& c : cases) {
        const std::string path = "/tmp/velmora-mask-build-bench.bmp";
        if (!WriteBytes(path, Picture24(c.pictureWidth, c.pictureRows))) return 1;
        BitmapFile file;
        BitmapLayout layout;
        if (file.Load(path.c_str(), &layout) != 1) return 1;
        std::remove(path.c_str());
        // Allocated outside the timing and written by both roads.
        std::vector<PixelYc> mask(size_t(c.width) * size_t(c.height));
        // The whole-picture build as it went before: every row converted by one call, then scaled.
        const Figures whole = Measure(
            [&] {
                // Allocated inside the timed build, as the decoded picture is part of this road's
                // cost: 7680 x 4320 pixels of 6 bytes are about 199 MB.
                std::vector<PixelYc> picture(size_t(layout.width) * size_t(layout.rows));
                // Rows are stored bottom-up in the file, so file row 0 lands in the last picture
                // row, 4319 of 4320. The cast to PixelRgb relies on the picture being 24-bit,
                // three bytes to a pixel.
                for (int32_t i = 0; i < layout.rows; ++i)
                    CountingRgbToYc(picture.data() + size_t(layout.rows - 1 - i) * size_t(layout.width),
                                       reinterpret_cast<const PixelRgb*>(file.fileData + layout.pixelOffset +
                                                                         uint64_t(i) * layout.rowStride),
                                       layout.width);
                ModelScaleInto(picture.data(), layout.width, layout.rows, mask.data(), c.width, c.height);
            },
            5);
        // A copy, because the next measurement writes into the same mask.
        const std::vector<PixelYc> wholeMask = mask;
        const Figures sized =
            Measure([&] { RenderMask(file.Bytes(), layout, mask.data(), c.width, c.height, CountingRgbToYc); }, 9);
        // Comparing bytes is exact here, as PixelYc is three 16-bit values with no padding. A
        // difference ends the program before this case is reported, since a ratio between unequal
        // results would mean nothing.
        if (std::memcmp(mask.data(), wholeMask.data(), mask.size() * sizeof(PixelYc)) != 0) {
            std::printf("the two roads built different masks\n");
            return 1;
        }
        const std::string picture = std::to_string(c.pictureWidth) + "x" + std::to_string(c.pictureRows) + " 24-bit";
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        std::printf("%-17s %-10s %-12s %11lld %13lld %11.2f %9s\n", picture.c_str(), size.c_str(), "whole",
                    (long long)whole.calls, (long long)whole.pixels, whole.medianMilliseconds, "1");
        std::printf("%-17s %-10s %-12s %11lld %13lld %11.2f %9.1f\n", "", "", "mask's size", (long long)sized.calls,
                    (long long)sized.pixels, sized.medianMilliseconds,
                    whole.medianMilliseconds / sized.medianMilliseconds);
        // The ratio is the whole road's median over the row's own, so the first row gives 1.000
        // and 300 ms against 30 ms would give 10.000.
        for (const auto& [road, figures] : {std::pair{"whole", whole}, std::pair{"mask's size", sized}})
            std::fprintf(csv, "%d,%d,24,%d,%d,%s,%lld,%lld,%.3f,%.3f\n", int(c.pictureWidth), int(c.pictureRows),
                         int(c.width), int(c.height), road, (long long)figures.calls, (long long)figures.pixels,
                         figures.medianMilliseconds, whole.medianMilliseconds / figures.medianMilliseconds);
    }
    std::fclose(csv);
    return 0;
}
