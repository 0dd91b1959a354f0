// The mask build from a held BMP file: host conversion calls, pixels converted
// and the median time of a build, for large pictures into common mask sizes.
// Each case times the plain road (decode the whole picture, then scale) and the
// plug-in's build in the mask's size in the same run, and reports their ratio.
// Then whole loads (read, headers, build) of large palette files into a small
// mask, against a memcpy of the file's bytes and against one plain read of the
// file into new memory, in the same run.
//   velmora_mask_build_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "start/bitmap/bitmap_file.h"
#include "start/bitmap/bitmap_layout.h"
#include "start/bitmap/bmp_header.h"
#include "start/bitmap/byte_reader.h"
#include "start/bitmap/pixel_decoder.h"
#include "testhost/emulator/colour_conversion.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/mask_model.h"

namespace {
int64_t conversionCalls = 0, pixelsConverted = 0;

int32_t HOST_CALL CountingConversion(PixelYc* destination, const PixelRgb* source, int32_t count) {
    ++conversionCalls;
    pixelsConverted += count;
    return ConvertRgbArrayToYc(destination, source, count);
}

// A smooth 24-bit picture, so that no two rows are alike.
std::vector<uint8_t> Picture24(int32_t width, int32_t rows) {
    BmpPicture picture = Picture(24, width, {});
    picture.rows.assign(size_t(rows), std::vector<uint32_t>(size_t(width)));
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < width; ++c)
            picture.rows[size_t(r)][size_t(c)] =
                uint32_t((c * 255 / width) << 16 | (r * 255 / rows) << 8 | ((c + r) & 255));
    return MakeBmp(picture);
}

// A palette file of the given size, made straight as bytes.
std::vector<uint8_t> PaletteFile(uint16_t bitCount, int32_t width, int32_t rows) {
    std::vector<uint32_t> palette(size_t(1) << bitCount);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint32_t(i * 255 / (palette.size() - 1)) * 0x010101;
    std::vector<uint8_t> bytes = MakeBmp(Picture(bitCount, 1, {{0}}, palette));
    const uint32_t pixelOffset = ReadLittle32(bytes.data() + bmp_header::kOffBitsPosition);
    const size_t size = pixelOffset + BmpRowBytes(bitCount, width) * size_t(rows);
    bytes.resize(size);
    // Indices below the table's last entry: a picture that never names it is the costly one to check.
    const uint8_t lowIndices = bitCount == 8 ? 0x7F : 0x00;
    for (size_t i = pixelOffset; i < size; ++i) bytes[i] = uint8_t(i * 37 + i / 4099) & lowIndices;
    PokeLittle32(bytes, 2, uint32_t(size));
    PokeLittle32(bytes, bmp_header::kWidthPosition, uint32_t(width));
    PokeLittle32(bytes, bmp_header::kHeightPosition, uint32_t(rows));
    return bytes;
}

struct Figures {
    int64_t calls, pixels;
    double medianMilliseconds;
};

Figures Measure(const std::function<void()>& build, int runs) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        conversionCalls = pixelsConverted = 0;
        const auto start = std::chrono::steady_clock::now();
        build();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return Figures{conversionCalls, pixelsConverted, times[times.size() / 2]};
}
}  // namespace

int main() {
    struct Case {
        int32_t pictureWidth, pictureRows, width, height;
    };
    const Case cases[] = {{7680, 4320, 640, 360}, {7680, 4320, 1920, 1080}, {1024, 720, 1920, 1080}};
    std::printf("%-17s %-10s %-12s %11s %13s %11s %9s\n", "picture", "mask", "road", "host calls", "pixels conv.",
                "median ms", "ratio");
    for (const Case& c : cases) {
        const std::string path = "/tmp/velmora-mask-build-bench.bmp";
        if (!WriteBytes(path, Picture24(c.pictureWidth, c.pictureRows))) return 1;
        BitmapFile file;
        BitmapLayout layout;
        if (file.Load(path.c_str()) != 1 || !ReadBitmapLayout(file.Bytes(), &layout)) return 1;
        std::remove(path.c_str());
        std::vector<PixelYc> mask(size_t(c.width) * size_t(c.height));
        // The whole-picture build as it went before: every row converted by one call, then scaled.
        const Figures whole = Measure(
            [&] {
                std::vector<PixelYc> picture(size_t(layout.width) * size_t(layout.rows));
                for (int32_t i = 0; i < layout.rows; ++i)
                    CountingConversion(picture.data() + size_t(layout.rows - 1 - i) * size_t(layout.width),
                                       reinterpret_cast<const PixelRgb*>(file.fileData + layout.pixelOffset +
                                                                         uint64_t(i) * layout.rowStride),
                                       layout.width);
                ModelScaleInto(picture.data(), layout.width, layout.rows, mask.data(), c.width, c.height);
            },
            5);
        const std::vector<PixelYc> wholeMask = mask;
        const Figures sized =
            Measure([&] { RenderMask(file.Bytes(), layout, mask.data(), c.width, c.height, CountingConversion); }, 9);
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
    }

    struct LoadCase {
        uint16_t bitCount;
        int32_t pictureWidth, pictureRows, width, height;
    };
    const LoadCase loads[] = {{8, 8192, 4096, 640, 360}, {1, 32768, 24576, 640, 360}};
    std::printf("\n%-22s %-9s %8s %9s %10s %8s %9s %7s\n", "load of", "mask", "file MB", "load ms", "memcpy ms",
                "read ms", "x memcpy", "x read");
    for (const LoadCase& c : loads) {
        const std::string path = "/tmp/velmora-mask-load-bench.bmp";
        const std::vector<uint8_t> bytes = PaletteFile(c.bitCount, c.pictureWidth, c.pictureRows);
        if (!WriteBytes(path, bytes)) return 1;
        std::vector<PixelYc> mask(size_t(c.width) * size_t(c.height));
        std::vector<uint8_t> copy(bytes.size());
        bool built = true;
        const Figures load = Measure(
            [&] {
                BitmapFile file;
                BitmapLayout layout;
                built = built && file.Load(path.c_str()) == 1 && ReadBitmapLayout(file.Bytes(), &layout) &&
                        RenderMask(file.Bytes(), layout, mask.data(), c.width, c.height, CountingConversion);
            },
            7);
        const Figures memcpyTime = Measure([&] { std::memcpy(copy.data(), bytes.data(), bytes.size()); }, 7);
        // The least a load can cost: one read of the file into memory just allocated.
        const Figures readTime = Measure(
            [&] {
                std::FILE* in = std::fopen(path.c_str(), "rb");
                std::unique_ptr<uint8_t[]> fresh(new uint8_t[bytes.size()]);
                built = built && in && std::fread(fresh.get(), 1, bytes.size(), in) == bytes.size();
                if (in) std::fclose(in);
            },
            7);
        std::remove(path.c_str());
        if (!built) {
            std::printf("the load of a %d-bit file failed\n", int(c.bitCount));
            return 1;
        }
        const std::string picture = std::to_string(c.pictureWidth) + "x" + std::to_string(c.pictureRows) + " " +
                                    std::to_string(c.bitCount) + "-bit";
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        std::printf("%-22s %-9s %8.1f %9.2f %10.2f %8.2f %9.2f %7.2f\n", picture.c_str(), size.c_str(),
                    bytes.size() / 1e6, load.medianMilliseconds, memcpyTime.medianMilliseconds,
                    readTime.medianMilliseconds, load.medianMilliseconds / memcpyTime.medianMilliseconds,
                    load.medianMilliseconds / readTime.medianMilliseconds);
    }
    return 0;
}
