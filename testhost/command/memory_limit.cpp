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
// What a run holds at once, per pixel of the picture: the snapshot, the frame, the picture as
// read, and a copy of the frame where the filter takes one (the blur).
constexpr uint32_t kRunBlocks[] = {6, 6, 3, 6};
constexpr double kMargin = 0.85;  // for what else the run takes, and how its blocks fall

struct AddressSpace {
    uint64_t total = 0;
    std::vector<uint64_t> freeRegions;
    uint64_t largestShared = UINT64_MAX;  // natively, the stand-in system's refusal
};

#if defined(_WIN32)
// The free regions as the system hands them out: the largest block that can be reserved, kept
// while the next one is sought, down to blocks too small to matter, then all given back. (The
// regions' own listing does not tell what wine keeps reserved for the program's own requests.)
AddressSpace MeasureAddressSpace() {
    AddressSpace space;
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    space.total = uint64_t(uintptr_t(system.lpMaximumApplicationAddress) -
                           uintptr_t(system.lpMinimumApplicationAddress)) + 1;
    constexpr uint64_t kStep = 1 << 20, kSmallest = 16 << 20;
    std::vector<void*> held;
    for (int region = 0; region < 32; ++region) {
        uint64_t low = 0, high = space.total / kStep;  // in steps
        while (low < high) {
            const uint64_t middle = low + (high - low + 1) / 2;
            void* block = VirtualAlloc(nullptr, SIZE_T(middle * kStep), MEM_RESERVE, PAGE_NOACCESS);
            if (block) VirtualFree(block, 0, MEM_RELEASE), low = middle;
            else high = middle - 1;
        }
        void* block = low * kStep >= kSmallest ? VirtualAlloc(nullptr, SIZE_T(low * kStep), MEM_RESERVE, PAGE_NOACCESS)
                                               : nullptr;
        if (!block) break;
        held.push_back(block);
        space.freeRegions.push_back(low * kStep);
    }
    for (void* block : held) VirtualFree(block, 0, MEM_RELEASE);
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

std::string TooLargeForMemory(const std::string& subject, int32_t width, int32_t height, const std::string& what,
                              bool filterCopiesFrame) {
    AddressSpace space = MeasureAddressSpace();
    const size_t blocks = sizeof kRunBlocks / sizeof kRunBlocks[0] - (filterCopiesFrame ? 0 : 1);
    PictureSize fits =
        LargestFittingPicture(space.freeRegions.data(), space.freeRegions.size(), kRunBlocks, blocks, width, height);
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
