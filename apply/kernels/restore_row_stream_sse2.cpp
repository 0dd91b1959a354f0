// A copy of the row whose stores go past the cache: for restores larger than
// the cache, where the old frame lines would be read only to be overwritten.
#include <cstdint>
#include <cstring>

#include "apply/kernels/restore_row.h"
#include "simd/fixed_point_sse2.h"
#include "simd/prefetch.h"

void RestoreRowStreamSse2(PixelYc* frame, const PixelYc* saved, int32_t count) {
    if (count <= 0) return;
    unsigned char* to = reinterpret_cast<unsigned char*>(frame);
    const unsigned char* from = reinterpret_cast<const unsigned char*>(saved);
    size_t bytes = size_t(count) * sizeof(PixelYc);
    const size_t lead = (kLaneBytes - reinterpret_cast<uintptr_t>(to) % kLaneBytes) % kLaneBytes;
    if (bytes < lead + kCacheLineBytes) {
        std::memcpy(to, from, bytes);
        return;
    }
    std::memcpy(to, from, lead);
    to += lead;
    from += lead;
    bytes -= lead;
    for (; bytes >= kCacheLineBytes; bytes -= kCacheLineBytes, to += kCacheLineBytes, from += kCacheLineBytes)
        StreamCopy<kCacheLineBytes>(reinterpret_cast<int16_t*>(to), reinterpret_cast<const int16_t*>(from));
    std::memcpy(to, from, bytes);
    FenceStreams();
}
