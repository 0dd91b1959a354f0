/*
 * Runs the shared floor row in 16-byte steps with unaligned loads and stores, and chooses between
 * the AVX2 and SSE2 rows by what UsableKernelLevel returns for the requested level.
 */
#include <emmintrin.h>

#include "bench/traffic_floor.h"
#include "bench/traffic_floor_body.h"

namespace {
__m128i Load(const __m128i* at) { return _mm_loadu_si128(at); }
__m128i Xor(__m128i a, __m128i b) { return _mm_xor_si128(a, b); }
void Store(__m128i* at, __m128i value) { _mm_storeu_si128(at, value); }
}  // namespace

void TrafficFloorRowSse2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count) {
    FloorRow<__m128i, Load, Xor, Store>(frame, saved, mask, count);
}

FloorRowFn TrafficFloorRow(KernelLevel level) {
    return UsableKernelLevel(level) == KernelLevel::Avx2 ? TrafficFloorRowAvx2 : TrafficFloorRowSse2;
}
