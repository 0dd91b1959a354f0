/*
 * Builds one synthetic scene at a time in the static current and lists functions that each do one
 * frame's work on it. UseScene must run first, since the kernels dereference current; it fills the
 * buffers from fixed formulas, so a newly built scene of a given size starts from the same data.
 * From there most work goes through Apply, Preview or BuildMask, which wrap the scene in the
 * blocks the plug-in code takes. WriteBenchReport needs no scene: it turns measured results into
 * the table and the CSV.
 */
#include "bench/bench_scenes.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "apply/range_apply.h"
#include "host/host_services.h"
#include "simd/kernel_level.h"
#include "start/bitmap/bitmap_layout.h"
#include "start/bitmap/mask_render.h"
#include "start/start_frame.h"
#include "start/range_state_writer.h"
#include "testhost/emulator/colour_conversion.h"
#include "tests/support/bmp_fixture.h"

// Greys from 0 to 4096 across the frame, never a whole block of pure black or white.
PixelYc SmoothWeight(int32_t x, int32_t y, const SceneSize& s) {
    // x + y stays below width + height, so the weight lies between 1 and 4094: the last pixel of
    // 1280 x 720 gets 1 + 4094 * 1998 / 2000 = 4090.
    return PixelYc{int16_t(1 + int64_t(4094) * (x + y) / (s.width + s.height)), 0, 0};
}
// A white ellipse on black with a grey rim: a typical drawn mask.
PixelYc BlackWhiteWeight(int32_t x, int32_t y, const SceneSize& s) {
    // The half axes are 0.4 of the frame's sides and d is the squared distance scaled to them, so
    // the rim from 0.99 to 1.01 is about 1 % of the radius: some 5 pixels at the ends of the
    // 512-pixel half axis of a 1280-wide frame.
    const double dx = (x - s.width / 2.0) / (s.width * 0.4), dy = (y - s.height / 2.0) / (s.height * 0.4);
    const double d = dx * dx + dy * dy;
    return PixelYc{int16_t(d < 0.99 ? 4096 : d < 1.01 ? 2048 : 0), 0, 0};
}
// 90 pixels black, a 10-pixel ramp up, 90 white, a ramp down; each row 13 pixels on.
PixelYc RunsWeight(int32_t x, int32_t y, const SceneSize&) {
    // Dividing by 11 keeps both ramps clear of pure black and white: position 90 gives 372 and 99
    // gives 3723, then 190 gives 3723 and 199 gives 372.
    const int32_t at = (x + 13 * y) % 200;
    const int32_t m = at < 90 ? 0 : at < 100 ? (at - 89) * 4096 / 11 : at < 190 ? 4096 : (200 - at) * 4096 / 11;
    return PixelYc{int16_t(m), 0, 0};
}

namespace {
// White inside the rectangle left ≤ x < right, top ≤ y < bottom, grey on its
// outermost pixels, black outside: a mask drawn as a rectangle.
PixelYc RectangleWeight(int32_t x, int32_t y, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (x < left || x >= right || y < top || y >= bottom) return PixelYc{0, 0, 0};
    const bool edge = x == left || x == right - 1 || y == top || y == bottom - 1;
    return PixelYc{int16_t(edge ? 2048 : 4096), 0, 0};
}
}  // namespace
// About 80 % white; the edges at no multiple of a span.
PixelYc WhiteRectangleWeight(int32_t x, int32_t y, const SceneSize& s) {
    // At 1280 x 720 this is x from 69 to 1219 and y from 36 to 684, 1150 * 648 pixels or 81 % of
    // the frame.
    return RectangleWeight(x, y, s.width / 20 + 5, s.height / 20, s.width - s.width / 20 + 3, s.height - s.height / 20);
}
// About 5 % white, off the centre.
PixelYc BlackRectangleWeight(int32_t x, int32_t y, const SceneSize& s) {
    // At 1280 x 720 this is x from 433 to 753 and y from 240 to 384, 320 * 144 pixels or 5 % of
    // the frame.
    return RectangleWeight(x, y, s.width / 3 + 7, s.height / 3, s.width / 3 + s.width / 4 + 7,
                           s.height / 3 + s.height / 5);
}

// A const pointer would be local to this file by default; the extern declaration in the header
// gives it external linkage.
const char* const kMemcpyKernel = "memcpy";

std::vector<SceneSize> BenchSceneSizes() {
    std::vector<SceneSize> sizes;
    // Each frame size comes first with packed rows, then with 64 pixels of padding: strides 1280
    // and 1344 for the first.
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{3840, 2160}})
        for (int32_t extra : {0, 64}) sizes.push_back(SceneSize{w, h, w + extra});
    return sizes;
}

namespace {
// Pixels from a page boundary, as the host's and the start filter's buffers are.
class PagePixels {
public:
    // Zeroes the storage and drops the old contents, so pointers taken earlier are no longer
    // valid.
    void resize(size_t count) {
        storage_.assign(count * sizeof(PixelYc) + 4096, 0);
        const uintptr_t start = reinterpret_cast<uintptr_t>(storage_.data());
        // The 4096 spare bytes make room for this shift. The outer remainder turns a shift of 4096
        // into 0 when the storage is already aligned; a start 16 bytes past a boundary moves on by
        // 4080.
        first_ = reinterpret_cast<PixelYc*>(storage_.data() + (4096 - start % 4096) % 4096);
        count_ = count;
    }
    PixelYc* data() { return first_; }
    const PixelYc* data() const { return first_; }
    size_t size() const { return count_; }
    PixelYc& operator[](size_t i) { return first_[i]; }

private:
    std::vector<unsigned char> storage_;
    // Points into storage_, so a copied object would still point at the first one's buffer.
    PixelYc* first_ = nullptr;
    size_t count_ = 0;
};

// A BMP file of the scene's size, its bytes as the start filter holds a slot's file.
struct HeldPicture {
    std::vector<uint8_t> bytes;
    BitmapLayout layout;
};

struct Scene {
    SceneSize size;
    // The first three hold stride * height pixels, the masks width * height without padding. No
    // kernel here refills frame, so each starts from what the earlier ones left in it.
    PagePixels frame, snapshot, copy, smoothMask, blackWhiteMask;
    HeldPicture picture24, picture8;
    std::vector<PixelYc> builtMask;
    // The start filter's own SnapshotBuffer, as TakeSnapshot reserves it.
    RangeStateWriter snapshotOwner;
    ~Scene() { snapshotOwner.ReleaseAll(); }
};

constexpr int32_t kBuiltMaskWidth = 1024, kBuiltMaskHeight = 720;

bool HoldPicture(const SceneSize& size, uint16_t bitCount, HeldPicture* held) {
    BmpPicture picture;
    picture.bitCount = bitCount;
    picture.width = size.width;
    for (int32_t y = 0; y < size.height; ++y) {
        // An 8-bit row holds palette indices. At 24 bits the xor with y comes last: column 10 is
        // the grey 0x464646, which row 3 turns into 0x464645.
        std::vector<uint32_t> row(size_t(size.width));
        for (int32_t x = 0; x < size.width; ++x)
            row[size_t(x)] = bitCount == 8 ? uint32_t((x + y) % 256) : uint32_t((x * 7) % 256 * 0x10101 ^ y);
        picture.rows.push_back(std::move(row));
    }
    // Entry i is the grey i, so an 8-bit index is also its brightness.
    if (bitCount == 8)
        for (uint32_t i = 0; i < 256; ++i) picture.palette.push_back(i * 0x10101);
    held->bytes = MakeBmp(picture);
    // The layout is parsed from the finished bytes, and the two must stay together: RenderMask is
    // given both.
    return ParseBitmap(ByteSpan{held->bytes.data(), held->bytes.size()}, &held->layout) == BitmapRefusal::None;
}
// Null until UseScene has finished and again after ReleaseScene.
std::unique_ptr<Scene> current;

// Value-initialised, so left and top stay 0 and mask stays null unless set. The pointers lead into
// the scene, which must outlive the block.
RangeStateBlock FullFrameRange(const Scene& scene, bool keepInside, const PagePixels* mask) {
    RangeStateBlock range{};
    range.keepInside = keepInside;
    // The snapshot is laid out like the frame, padding included, so its row width is the stride.
    range.maxWidth = scene.size.stride;
    range.maxHeight = scene.size.height;
    range.snapshot = const_cast<PixelYc*>(scene.snapshot.data());
    if (mask) {
        // The range ends at the visible width, not the stride: the mask has no weights for the
        // padding.
        range.right = scene.size.width;
        range.bottom = scene.size.height;
        range.mask = const_cast<PixelYc*>(mask->data());
    } else if (!keepInside) {
        range.right = scene.size.width;
        range.bottom = scene.size.height;
    }
    // keepInside without a mask: the empty rectangle at 0, 0, so everything is outside it.
    return range;
}

ApplyFrame FrameOf(Scene& scene) {
    return ApplyFrame{scene.frame.data(), scene.size.width, scene.size.height, scene.size.stride};
}
EditFrame EditOf(Scene& scene) {
    return EditFrame{scene.frame.data(), scene.size.width, scene.size.height, scene.size.stride, scene.size.height};
}

// Typed with the function pointer types, so a conversion whose signature changes fails to compile
// here.
constexpr ConvertRgbToYcFn ToYc = ConvertRgbArrayToYc;
constexpr ConvertYcToRgbFn ToRgb = ConvertYcArrayToRgb;

// As UpdateSettings builds a 1024 x 720 mask from the held file.
void BuildMask(HeldPicture& held) {
    RenderMask(ByteSpan{held.bytes.data(), held.bytes.size()}, held.layout, current->builtMask.data(), kBuiltMaskWidth, kBuiltMaskHeight, ToYc);
}

// The block and the kernel choice are made anew in each call, so they are timed with it, but once
// per frame and not per pixel.
void Apply(bool keepInside, const PagePixels* mask, KernelLevel level) {
    ApplyRange(FullFrameRange(*current, keepInside, mask), FrameOf(*current), SelectApplyKernels(level));
}
void Preview(const PagePixels& mask, KernelLevel level) {
    RangeStateBlock range = FullFrameRange(*current, true, &mask);
    DrawMaskPreview(EditOf(*current), range, SelectMaskPreviewRow(level));
}
KernelLevel Fast() { return SupportedKernelLevel(); }
}  // namespace

void PrintKernelLevels() {
    auto name = [](KernelLevel level) {
        return level == KernelLevel::Avx2 ? "AVX2" : level == KernelLevel::Sse2 ? "SSE2" : "plain";
    };
    std::printf("fast kernels, the ones the plug-ins choose: %s\n", name(SupportedKernelLevel()));
}

void UseScene(const SceneSize& size) {
    // Comparing bytes works because three int32_t leave no padding; a member that brought padding
    // would make equal sizes look different.
    if (current && std::memcmp(&current->size, &size, sizeof size) == 0) return;
    // The old scene goes before the new one is allocated, so both are never held together: at 3840
    // x 2160 with the wider stride each frame-sized buffer takes 3904 * 2160 * 6 bytes, about 51
    // MB.
    current.reset();
    auto scene = std::make_unique<Scene>();
    scene->size = size;
    const size_t pixels = size_t(size.stride) * size.height;
    scene->frame.resize(pixels);
    scene->snapshot.resize(pixels);
    scene->copy.resize(pixels);
    for (size_t i = 0; i < pixels; ++i) {
        // Y runs through 0 to 4096, Cb through -1000 to 1000 and Cr through -800 to 800. Pixel 200
        // is 3303, -801, -600. The snapshot below takes other factors, so that a restore changes
        // values.
        scene->frame[i] = PixelYc{int16_t(i * 37 % 4097), int16_t(i * 11 % 2001 - 1000), int16_t(i % 1601 - 800)};
        scene->snapshot[i] = PixelYc{int16_t(i * 13 % 4097), int16_t(i * 7 % 2001 - 1000), int16_t(i % 999 - 500)};
    }
    const size_t maskPixels = size_t(size.width) * size.height;
    scene->smoothMask.resize(maskPixels);
    scene->blackWhiteMask.resize(maskPixels);
    for (int32_t y = 0; y < size.height; ++y)
        for (int32_t x = 0; x < size.width; ++x) {
            // Indexed by width, not stride, to match the packed mask.
            scene->smoothMask[size_t(y) * size.width + x] = SmoothWeight(x, y, size);
            scene->blackWhiteMask[size_t(y) * size.width + x] = BlackWhiteWeight(x, y, size);
        }
    scene->builtMask.resize(size_t(kBuiltMaskWidth) * kBuiltMaskHeight);
    if (!HoldPicture(size, 24, &scene->picture24) || !HoldPicture(size, 8, &scene->picture8))
        std::fprintf(stderr, "could not make the benchmark's BMP files\n");
    current = std::move(scene);
}

// current is static, so without this call the scene would be destroyed only after main has
// returned.
void ReleaseScene() { current.reset(); }

const std::vector<BenchKernel>& BenchKernels() {
    // Built on the first call. The lambdas capture nothing, as a plain function pointer requires,
    // and read current when they run, so the list stays valid from scene to scene.
    static const std::vector<BenchKernel> kernels = {
        {kMemcpyKernel,
         [] { std::memcpy(current->copy.data(), current->frame.data(), current->frame.size() * sizeof(PixelYc)); }},
        {"snapshot", [] { current->snapshotOwner.TakeSnapshot(current->frame.data(), current->size.stride, current->size.height); }},
        {"inside_restore", [] { Apply(false, nullptr, Fast()); }},
        {"outside_restore", [] { Apply(true, nullptr, Fast()); }},
        {"white_kept_blend_smooth", [] { Apply(true, &current->smoothMask, Fast()); }},
        {"white_kept_blend_black_white", [] { Apply(true, &current->blackWhiteMask, Fast()); }},
        {"white_restored_blend_smooth", [] { Apply(false, &current->smoothMask, Fast()); }},
        {"white_restored_blend_black_white", [] { Apply(false, &current->blackWhiteMask, Fast()); }},
        {"mask_preview_smooth", [] { Preview(current->smoothMask, Fast()); }},
        {"mask_preview_black_white", [] { Preview(current->blackWhiteMask, Fast()); }},
        {"outline_preview",
         [] {
             // keepInside must be false here: without a mask, true would leave the rectangle empty
             // and no outline of the full frame.
             RangeStateBlock range = FullFrameRange(*current, false, nullptr);
             DrawRectangleOutline(EditOf(*current), range, ColourConversions{ToRgb, ToYc});
         }},
        // A 1024 x 720 mask from a BMP of the frame's size (the ratio is to memcpy of the frame).
        {"mask_build_24bit_to_1024x720", [] { BuildMask(current->picture24); }},
        {"mask_build_8bit_to_1024x720", [] { BuildMask(current->picture8); }},
        // The plain kernels, for the speed-up.
        {"plain_outside_restore", [] { Apply(true, nullptr, KernelLevel::Plain); }},
        {"plain_white_kept_blend_smooth", [] { Apply(true, &current->smoothMask, KernelLevel::Plain); }},
        {"plain_mask_preview_smooth", [] { Preview(current->smoothMask, KernelLevel::Plain); }},
        {"sse2_white_kept_blend_smooth", [] { Apply(true, &current->smoothMask, KernelLevel::Sse2); }},
        {"sse2_mask_preview_smooth", [] { Preview(current->smoothMask, KernelLevel::Sse2); }},
        {"sse2_white_kept_blend_black_white", [] { Apply(true, &current->blackWhiteMask, KernelLevel::Sse2); }},
        {"sse2_mask_preview_black_white", [] { Preview(current->blackWhiteMask, KernelLevel::Sse2); }},
    };
    return kernels;
}

bool WriteBenchReport(const std::vector<BenchResult>& results, const std::string& csvPath) {
    std::FILE* csv = std::fopen(csvPath.c_str(), "w");
    // Returns before the table is printed, so a path that cannot be opened gives no report at all.
    if (!csv) return false;
    std::fprintf(csv, "kernel,width,height,stride,ns_per_pixel,paired_memcpy_ns_per_pixel,ratio_to_paired_memcpy\n");
    std::printf("%-34s %6s %6s %6s %10s %13s %14s\n", "kernel", "width", "height", "stride", "ns/pixel",
                "memcpy ns/px", "x paired memcpy");
    for (const BenchResult& r : results) {
        // Visible pixels only, although the memcpy kernel copies the padding too: with width 1280
        // and stride 1344 it moves 1.05 pixels for each one counted.
        const double pixels = double(r.size.width) * r.size.height;
        // A memcpy time of 0 gives the ratio 0 instead of a division by zero.
        const double ratio = r.pairedMemcpyNanoseconds > 0 ? r.medianNanoseconds / r.pairedMemcpyNanoseconds : 0;
        std::fprintf(csv, "%s,%d,%d,%d,%.4f,%.4f,%.3f\n", r.kernel.c_str(), int(r.size.width), int(r.size.height),
                     int(r.size.stride), r.medianNanoseconds / pixels, r.pairedMemcpyNanoseconds / pixels, ratio);
        std::printf("%-34s %6d %6d %6d %10.4f %13.4f %14.3f\n", r.kernel.c_str(), int(r.size.width),
                    int(r.size.height), int(r.size.stride), r.medianNanoseconds / pixels,
                    r.pairedMemcpyNanoseconds / pixels, ratio);
    }
    std::fclose(csv);
    return true;
}
