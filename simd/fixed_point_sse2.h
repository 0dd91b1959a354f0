// Mask weights and fixed-point products on 8 signed 16-bit lanes, for the SSE2
// row kernels. simd/fixed_point_avx2.h offers the same names and signatures on
// 16 lanes, so that the kernels of both read alike. Internal linkage: each
// kernel file keeps its own copy, compiled for its own instruction set.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace {
using Lanes = __m128i;
constexpr int32_t kLanes = 8;  // a block: kLanes pixels, their components in three registers
constexpr int32_t kLaneBytes = int32_t(sizeof(Lanes));

inline Lanes LoadLanes(const int16_t* at) { return _mm_loadu_si128(reinterpret_cast<const Lanes*>(at)); }
inline void StoreLanes(int16_t* at, Lanes value) { _mm_storeu_si128(reinterpret_cast<Lanes*>(at), value); }
inline Lanes ZeroLanes() { return _mm_setzero_si128(); }
inline Lanes AddLanes(Lanes a, Lanes b) { return _mm_add_epi16(a, b); }
// A store past the cache, to an address aligned to kLaneBytes; the row ends with a fence.
inline void StreamLanes(int16_t* at, Lanes value) { _mm_stream_si128(reinterpret_cast<Lanes*>(at), value); }

// Low 16 bits of value·weight / 4096, the signed 32-bit product truncated
// toward zero. Lanes set in weightWrapped weigh weight + 65536: 4096 − m for
// m below −28671 does not fit 16 bits, and its product's high half gains value.
inline Lanes ScaleLanes(Lanes value, Lanes weight, Lanes weightWrapped) {
    const Lanes low = _mm_mullo_epi16(value, weight);
    const Lanes high = _mm_add_epi16(_mm_mulhi_epi16(value, weight), _mm_and_si128(value, weightWrapped));
    // Bits 12 to 27 of the product: the floor of the quotient.
    const Lanes floorQuotient = _mm_or_si128(_mm_slli_epi16(high, 4), _mm_srli_epi16(low, 12));
    // A negative product with a remainder rounds up by one to truncate.
    const Lanes negative = _mm_srai_epi16(high, 15);
    const Lanes exact = _mm_cmpeq_epi16(_mm_slli_epi16(low, 4), _mm_setzero_si128());
    return _mm_sub_epi16(floorQuotient, _mm_andnot_si128(exact, negative));
}

inline Lanes ScaleLanes(Lanes value, Lanes weight) { return ScaleLanes(value, weight, _mm_setzero_si128()); }

// value·(4096 − m) / 4096 for any 16-bit m.
inline Lanes ScaleLanesByComplement(Lanes value, Lanes m) {
    const Lanes complement = _mm_sub_epi16(_mm_set1_epi16(4096), m);
    const Lanes wrapped = _mm_cmpgt_epi16(_mm_set1_epi16(-28671), m);
    return ScaleLanes(value, complement, wrapped);
}

// The same for weights known to lie in 0..4096, in a third of the work: the
// product's sign is the value's, and |value|·weight / 4096 is the high half of
// |value|·(weight·16). A weight of 4096, whose ·16 wraps to 0, takes the value.
inline Lanes ScaleLanesInRange(Lanes value, Lanes weightTimes16, Lanes weightIsWhole) {
    const Lanes sign = _mm_srai_epi16(value, 15);
    const Lanes magnitude = _mm_sub_epi16(_mm_xor_si128(value, sign), sign);
    const Lanes scaled = _mm_sub_epi16(_mm_xor_si128(_mm_mulhi_epu16(magnitude, weightTimes16), sign), sign);
    return _mm_add_epi16(scaled, _mm_and_si128(value, weightIsWhole));
}

// m·16 and (4096 − m)·16 with their whole-weight lanes, for m in 0..4096.
struct InRangeWeights {
    Lanes whiteTimes16, whiteIsWhole, blackTimes16, blackIsWhole;
};
inline InRangeWeights SplitInRangeWeight(Lanes m) {
    const Lanes times16 = _mm_slli_epi16(m, 4);
    return InRangeWeights{times16, _mm_cmpeq_epi16(m, _mm_set1_epi16(4096)),
                          _mm_sub_epi16(_mm_setzero_si128(), times16), _mm_cmpeq_epi16(m, _mm_setzero_si128())};
}

// What a block's weights, read unsigned, hold: all in 0..4096, all 0, all 4096.
struct WeightSpan {
    bool inRange, allBlack, allWhite;
};
inline WeightSpan SpanOf(const Lanes weights[3]) {
    const Lanes white = _mm_set1_epi16(4096);
    auto allZero = [](Lanes a, Lanes b, Lanes c) {
        const Lanes any = _mm_or_si128(a, _mm_or_si128(b, c));
        return _mm_movemask_epi8(_mm_cmpeq_epi16(any, _mm_setzero_si128())) == 0xFFFF;
    };
    return WeightSpan{allZero(_mm_subs_epu16(weights[0], white), _mm_subs_epu16(weights[1], white),
                              _mm_subs_epu16(weights[2], white)),
                      allZero(weights[0], weights[1], weights[2]),
                      allZero(_mm_xor_si128(weights[0], white), _mm_xor_si128(weights[1], white),
                              _mm_xor_si128(weights[2], white))};
}

// The lanes of a block's three registers that hold a pixel's Y: every third
// component, across register boundaries.
inline Lanes YLanes(int k) {
    return k == 0   ? _mm_setr_epi16(-1, 0, 0, -1, 0, 0, -1, 0)
           : k == 1 ? _mm_setr_epi16(0, -1, 0, 0, -1, 0, 0, -1)
                    : _mm_setr_epi16(0, 0, -1, 0, 0, -1, 0, 0);
}

// Three registers of 8 components (8 pixels): each component's lane gets its
// pixel's mask Y. Each Y spreads to the two lanes after it, across registers.
inline void SpreadMaskY(const int16_t* mask, Lanes weights[3]) {
    const Lanes y0 = _mm_and_si128(LoadLanes(mask), YLanes(0));
    const Lanes y1 = _mm_and_si128(LoadLanes(mask + kLanes), YLanes(1));
    const Lanes y2 = _mm_and_si128(LoadLanes(mask + 2 * kLanes), YLanes(2));
    auto spread = [](Lanes y) { return _mm_or_si128(y, _mm_or_si128(_mm_slli_si128(y, 2), _mm_slli_si128(y, 4))); };
    auto carry = [](Lanes previous) {
        return _mm_or_si128(_mm_srli_si128(previous, 12), _mm_srli_si128(previous, 14));
    };
    weights[0] = spread(y0);
    weights[1] = _mm_or_si128(spread(y1), carry(y0));
    weights[2] = _mm_or_si128(spread(y2), carry(y1));
}

inline Lanes OrLanes(Lanes a, Lanes b) { return _mm_or_si128(a, b); }
inline Lanes BroadcastLanes(int16_t value) { return _mm_set1_epi16(value); }
inline Lanes AndLanes(Lanes a, Lanes b) { return _mm_and_si128(a, b); }
inline Lanes XorLanes(Lanes a, Lanes b) { return _mm_xor_si128(a, b); }
inline bool AllLanesZero(Lanes a) { return _mm_movemask_epi8(_mm_cmpeq_epi16(a, _mm_setzero_si128())) == 0xFFFF; }
}  // namespace
