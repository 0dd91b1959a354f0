// A copy of the row whose stores go past the cache: for restores larger than
// the cache, where the old frame lines would be read only to be overwritten.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "apply/kernels/restore_row.h"

void RestoreRowStreamSse2(PixelYc* frame, const PixelYc* saved, int32_t count) {
    if (count <= 0) return;
    unsigned char* to = reinterpret_cast<unsigned char*>(frame);
    const unsigned char* from = reinterpret_cast<const unsigned char*>(saved);
    size_t bytes = size_t(count) * sizeof(PixelYc);
    const size_t lead = (16 - reinterpret_cast<uintptr_t>(to) % 16) % 16;
    if (bytes < lead + 64) {
        std::memcpy(to, from, bytes);
        return;
    }
    std::memcpy(to, from, lead);
    to += lead;
    from += lead;
    bytes -= lead;
    for (; bytes >= 64; bytes -= 64, to += 64, from += 64)
        for (int k = 0; k < 4; ++k)
            _mm_stream_si128(reinterpret_cast<__m128i*>(to + 16 * k),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * k)));
    std::memcpy(to, from, bytes);
    _mm_sfence();  // the streamed stores are seen before anything after the row
}
