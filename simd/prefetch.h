// Hints that fetch the row kernels' memory ahead of its use. An asm statement:
// GCC drops the prefetch intrinsic from the kernels' inlined block loops,
// which would leave the hint out without a word.
#pragma once

#include <cstdint>

namespace {
// Far enough ahead to hide the memory's latency at the kernels' pace.
constexpr int32_t kRowPrefetchBytes = 1024;

[[gnu::always_inline]] inline void PrefetchAhead(const void* at, int32_t bytes) {
    const uintptr_t line = reinterpret_cast<uintptr_t>(at) + uintptr_t(bytes);
    asm volatile("prefetcht0 (%0)" : : "r"(line));
}

// A hint for each 64 bytes of a block, so that a stream of blocks has every
// line hinted: hints on only some lines of a stream slow it down.
template <int32_t kBlockBytes>
[[gnu::always_inline]] inline void PrefetchBlockAhead(const int16_t* block) {
    for (int32_t offset = 0; offset < kBlockBytes; offset += 64)
        PrefetchAhead(reinterpret_cast<const char*>(block) + offset, kRowPrefetchBytes);
}
}  // namespace
