#include "testhost/command/memory_limit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include "testhost/native/native_system_control.h"
#endif

namespace {
// What a run takes from the system at once, per pixel of the picture. Natively: the snapshot, the
// frame, a copy that a filter may take of it (the blur's), and the picture as read. On Windows
// the snapshot alone: the run heap keeps what the picture freed reserved for the next one (it
// shows as taken), and the start filter takes the snapshot from the system's free regions.
#if defined(_WIN32)
constexpr uint32_t kRunBlocks[] = {6};
#else
constexpr uint32_t kRunBlocks[] = {6, 6, 6, 3};
#endif
constexpr double kMargin = 0.9;  // what else the run takes: rounded down by a tenth

struct AddressSpace {
    uint64_t total = 0;
    std::vector<uint64_t> freeRegions;
    uint64_t largestShared = UINT64_MAX;  // natively, the stand-in system's refusal
};

#if defined(_WIN32)
AddressSpace MeasureAddressSpace() {
    AddressSpace space;
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const uintptr_t low = uintptr_t(system.lpMinimumApplicationAddress);
    const uintptr_t high = uintptr_t(system.lpMaximumApplicationAddress);
    space.total = uint64_t(high - low) + 1;
    const uint64_t granularity = system.dwAllocationGranularity;
    MEMORY_BASIC_INFORMATION region;
    for (uintptr_t at = low; at < high && VirtualQuery(reinterpret_cast<void*>(at), &region, sizeof region);) {
        const uintptr_t base = uintptr_t(region.BaseAddress);
        if (region.State == MEM_FREE) {
            // A block begins on the allocation granularity.
            const uint64_t start = (uint64_t(base) + granularity - 1) / granularity * granularity;
            const uint64_t end = uint64_t(base) + region.RegionSize;
            if (end > start) space.freeRegions.push_back(end - start);
        }
        if (region.RegionSize == 0 || base + region.RegionSize <= at) break;
        at = base + region.RegionSize;
    }
    return space;
}
#else
AddressSpace MeasureAddressSpace() {
    AddressSpace space;
    // A 32-bit program's 4 GiB, less the first pages that are never mapped.
    const uint64_t low = 0x10000, high = sizeof(void*) == 4 ? 0xFFFFE000ull : 0x7FFFFFFFF000ull;
    space.total = sizeof(void*) == 4 ? 1ull << 32 : high;
    if (std::FILE* maps = std::fopen("/proc/self/maps", "r")) {
        uint64_t previous = low;
        unsigned long long start = 0, end = 0;
        char line[512];
        while (std::fgets(line, sizeof line, maps) && std::sscanf(line, "%llx-%llx", &start, &end) == 2) {
            if (start > previous && start <= high) space.freeRegions.push_back(start - previous);
            previous = std::max<uint64_t>(previous, end);
        }
        if (high > previous) space.freeRegions.push_back(high - previous);
        std::fclose(maps);
    }
    const long long refused = native_system::RefusedFrom(kNativeSharedMemory);
    if (refused >= 0) space.largestShared = refused > 0 ? uint64_t(refused - 1) : 0;
    return space;
}
#endif

// Every block (bytes a pixel times pixels) into a region of its own or one shared with others.
bool Fits(std::vector<uint64_t> regions, const uint32_t* blockBytes, size_t blockCount, uint64_t pixels) {
    std::vector<uint64_t> blocks(blockBytes, blockBytes + blockCount);
    std::sort(blocks.rbegin(), blocks.rend());
    for (uint64_t block : blocks) {
        const uint64_t bytes = block * pixels;
        auto room = std::find_if(regions.begin(), regions.end(), [&](uint64_t free) { return free >= bytes; });
        if (room == regions.end()) return false;
        *room -= bytes;
    }
    return true;
}

std::string SizeText(int32_t width, int32_t height) { return std::to_string(width) + " x " + std::to_string(height); }

std::string GibText(uint64_t bytes) {
    const double gib = double(bytes) / double(1ull << 30);
    char text[32];
    std::snprintf(text, sizeof text, gib >= 10 || std::fabs(gib - std::round(gib)) < 0.05 ? "%.0f GiB" : "%.1f GiB",
                  gib);
    return text;
}
}  // namespace

PictureSize LargestFittingPicture(const uint64_t* freeRegions, size_t regionCount, const uint32_t* blockBytes,
                                  size_t blockCount, int32_t width, int32_t height) {
    const std::vector<uint64_t> regions(freeRegions, freeRegions + regionCount);
    // The largest pixel count that fits, then the sides at the picture's proportions.
    uint64_t low = 0, high = 1ull << 32;
    while (low < high) {
        const uint64_t middle = low + (high - low + 1) / 2;
        if (Fits(regions, blockBytes, blockCount, middle)) low = middle;
        else high = middle - 1;
    }
    if (low == 0 || width <= 0 || height <= 0) return {};
    const double ratio = double(width) / double(height);
    PictureSize size;
    size.width = int32_t(std::min<double>(width, std::floor(std::sqrt(double(low) * ratio))));
    size.height = size.width > 0 ? int32_t(std::min<double>(height, double(low / uint64_t(size.width)))) : 0;
    if (size.width == 0 || size.height == 0) return {};
    return size;
}

std::string TooLargeForMemory(const std::string& subject, int32_t width, int32_t height, const std::string& what) {
    AddressSpace space = MeasureAddressSpace();
    PictureSize fits = LargestFittingPicture(space.freeRegions.data(), space.freeRegions.size(), kRunBlocks,
                                             sizeof kRunBlocks / sizeof kRunBlocks[0], width, height);
    // The snapshot is the start filter's, from the system (natively its stand-in, which may refuse less).
    const double shared = double(space.largestShared) / 6;
    if (double(fits.width) * fits.height > shared) {
        const double scale = std::sqrt(shared / (double(fits.width) * fits.height));
        fits = {int32_t(fits.width * scale), int32_t(fits.height * scale)};
    }
    fits = {int32_t(fits.width * kMargin), int32_t(fits.height * kMargin)};
    // Rounded down to hundreds where that keeps it near.
    if (fits.width >= 1000) fits.width -= fits.width % 100;
    if (fits.height >= 1000) fits.height -= fits.height % 100;
    std::string text = subject + " (" + SizeText(width, height) + ") is too large for this 32-bit program's memory (" +
                       what + "): the limit is its address space of " + GibText(space.total) +
                       ", not the machine's memory; ";
    if (fits.width > 0 && fits.height > 0)
        text += "here a picture of about " + SizeText(fits.width, fits.height) + " (these proportions) fits";
    else
        text += "here too little of it is free for a picture of these proportions";
    return text + "; nothing written";
}
