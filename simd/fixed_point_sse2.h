// Mask weights and fixed-point products on 8 signed 16-bit lanes, for the SSE2
// row kernels. Internal linkage: each kernel file keeps its own copy, compiled
// for its own instruction set.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace {
// Low 16 bits of value·weight / 4096, the signed 32-bit product truncated
// toward zero. Lanes set in weightWrapped weigh weight + 65536: 4096 − m for
// m below −28671 does not fit 16 bits, and its product's high half gains value.
inline __m128i ScaleLanes(__m128i value, __m128i weight, __m128i weightWrapped) {
    const __m128i low = _mm_mullo_epi16(value, weight);
    const __m128i high = _mm_add_epi16(_mm_mulhi_epi16(value, weight), _mm_and_si128(value, weightWrapped));
    // Bits 12 to 27 of the product: the floor of the quotient.
    const __m128i floorQuotient = _mm_or_si128(_mm_slli_epi16(high, 4), _mm_srli_epi16(low, 12));
    // A negative product with a remainder rounds up by one to truncate.
    const __m128i negative = _mm_srai_epi16(high, 15);
    const __m128i exact = _mm_cmpeq_epi16(_mm_slli_epi16(low, 4), _mm_setzero_si128());
    return _mm_sub_epi16(floorQuotient, _mm_andnot_si128(exact, negative));
}

inline __m128i ScaleLanes(__m128i value, __m128i weight) { return ScaleLanes(value, weight, _mm_setzero_si128()); }

// value·(4096 − m) / 4096 for any 16-bit m.
inline __m128i ScaleLanesByComplement(__m128i value, __m128i m) {
    const __m128i complement = _mm_sub_epi16(_mm_set1_epi16(4096), m);
    const __m128i wrapped = _mm_cmpgt_epi16(_mm_set1_epi16(-28671), m);
    return ScaleLanes(value, complement, wrapped);
}

// Three registers of 8 components (8 pixels): each component's lane gets its
// pixel's mask Y. The Ys sit at every third lane; each spreads to the two lanes
// after it, across register boundaries.
inline void SpreadMaskY(const int16_t* mask, __m128i weights[3]) {
    const __m128i y0 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask)),
                                     _mm_setr_epi16(-1, 0, 0, -1, 0, 0, -1, 0));
    const __m128i y1 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + 8)),
                                     _mm_setr_epi16(0, -1, 0, 0, -1, 0, 0, -1));
    const __m128i y2 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + 16)),
                                     _mm_setr_epi16(0, 0, -1, 0, 0, -1, 0, 0));
    auto spread = [](__m128i y) { return _mm_or_si128(y, _mm_or_si128(_mm_slli_si128(y, 2), _mm_slli_si128(y, 4))); };
    auto carry = [](__m128i previous) {
        return _mm_or_si128(_mm_srli_si128(previous, 12), _mm_srli_si128(previous, 14));
    };
    weights[0] = spread(y0);
    weights[1] = _mm_or_si128(spread(y1), carry(y0));
    weights[2] = _mm_or_si128(spread(y2), carry(y1));
}

// For weights known to lie in 0..4095 (4096 comes out 0): the product's sign
// is the value's, and |value|·weight / 4096 is the high half of
// |value|·(weight·16), a third of the work of the general product.
inline __m128i ScaleLanesInRange(__m128i value, __m128i weightTimes16) {
    const __m128i sign = _mm_srai_epi16(value, 15);
    const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(value, sign), sign);
    const __m128i scaled = _mm_mulhi_epu16(magnitude, weightTimes16);
    return _mm_sub_epi16(_mm_xor_si128(scaled, sign), sign);
}

// Every weight of the block in 0..4096, read unsigned.
inline bool AllLanesInRange(const __m128i weights[3]) {
    const __m128i white = _mm_set1_epi16(4096);
    const __m128i excess =
        _mm_or_si128(_mm_subs_epu16(weights[0], white),
                     _mm_or_si128(_mm_subs_epu16(weights[1], white), _mm_subs_epu16(weights[2], white)));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(excess, _mm_setzero_si128())) == 0xFFFF;
}

inline bool AllLanesEqual(const __m128i weights[3], int16_t value) {
    const __m128i target = _mm_set1_epi16(value);
    const __m128i same = _mm_and_si128(_mm_cmpeq_epi16(weights[0], target),
                                       _mm_and_si128(_mm_cmpeq_epi16(weights[1], target),
                                                     _mm_cmpeq_epi16(weights[2], target)));
    return _mm_movemask_epi8(same) == 0xFFFF;
}

inline __m128i LoadLanes(const int16_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
inline void StoreLanes(int16_t* at, __m128i value) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), value); }
}  // namespace
