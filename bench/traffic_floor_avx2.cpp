// Built with -mavx2; run only where the CPU and the OS support it.
#include <immintrin.h>

#include "bench/traffic_floor.h"
#include "bench/traffic_floor_body.h"

namespace {
__m256i Load(const __m256i* at) { return _mm256_loadu_si256(at); }
__m256i Xor(__m256i a, __m256i b) { return _mm256_xor_si256(a, b); }
void Store(__m256i* at, __m256i value) { _mm256_storeu_si256(at, value); }
}  // namespace

void TrafficFloorRowAvx2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count) {
    FloorRow<__m256i, Load, Xor, Store>(frame, saved, mask, count);
}
