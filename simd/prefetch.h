// Hints that fetch the row kernels' memory ahead of its use, so that their
// light work per byte does not wait on the memory. An asm statement: GCC drops
// the prefetch intrinsic from the kernels' inlined block loops, which would
// leave the hint out without a word.
#pragma once

#include <cstdint>

#include "host/filter_table.h"

namespace {
constexpr int32_t kCacheLineBytes = 64;

// Far enough ahead to hide the memory's latency at the kernels' pace.
constexpr int32_t kRowPrefetchBytes = 1024;

[[gnu::always_inline]] inline void PrefetchAhead(const void* at, int32_t bytes) {
    const uintptr_t line = reinterpret_cast<uintptr_t>(at) + uintptr_t(bytes);
    asm volatile("prefetcht0 (%0)" : : "r"(line));
}

// The pixels of a block, one hint for each line's worth of its bytes, so that
// a stream of blocks has every line hinted: hints on only some lines of a
// stream slow it down.
template <int32_t kPixels>
[[gnu::always_inline]] inline void PrefetchPixelsAhead(const int16_t* block) {
    constexpr int32_t kBytes = kPixels * int32_t(sizeof(PixelYc));
    for (int32_t offset = 0; offset < kBytes; offset += kCacheLineBytes)
        PrefetchAhead(reinterpret_cast<const char*>(block) + offset, kRowPrefetchBytes);
}
}  // namespace
