// A hint to fetch the cache line some bytes past an address into the cache.
// An asm statement: GCC drops the prefetch intrinsic from the row kernels'
// inlined block loops, which would leave the hint out without a word.
#pragma once

#include <cstdint>

namespace {
[[gnu::always_inline]] inline void PrefetchAhead(const void* at, int32_t bytes) {
    const uintptr_t line = reinterpret_cast<uintptr_t>(at) + uintptr_t(bytes);
    asm volatile("prefetcht0 (%0)" : : "r"(line));
}
}  // namespace
