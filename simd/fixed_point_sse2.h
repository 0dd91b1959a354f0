// The lanes of the SSE2 row kernels: 8 signed 16-bit lanes. The names of the
// instructions that simd/fixed_point_lanes.h maps one to one onto its lane
// primitives, and the few primitives SSE2 has no instruction for; then the
// arithmetic written once over them and the spread of the mask's Ys, SSE2's
// own. Internal linkage: each kernel file keeps its own copy, compiled for its
// own instruction set.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace {
using Lanes = __m128i;

inline bool AllLanesZero(Lanes a) { return _mm_movemask_epi8(_mm_cmpeq_epi16(a, _mm_setzero_si128())) == 0xFFFF; }

// b plus a's excess over it, a less its excess over b.
inline Lanes MaxUnsignedLanes(Lanes a, Lanes b) { return _mm_add_epi16(_mm_subs_epu16(a, b), b); }
inline Lanes MinUnsignedLanes(Lanes a, Lanes b) { return _mm_sub_epi16(a, _mm_subs_epu16(a, b)); }

// |a| (−32768 stays, read unsigned as 32768) and a negated where b is
// negative: xor with the sign, then its subtraction. Where both take the same
// lanes' sign, the compiler computes it once.
inline Lanes AbsLanes(Lanes a) {
    const Lanes sign = _mm_srai_epi16(a, 15);
    return _mm_sub_epi16(_mm_xor_si128(a, sign), sign);
}
inline Lanes NegateWhereNegativeLanes(Lanes a, Lanes b) {
    const Lanes sign = _mm_srai_epi16(b, 15);
    return _mm_sub_epi16(_mm_xor_si128(a, sign), sign);
}

// into with from's lanes where where is set, for an into that is 0 there.
inline Lanes MergeLanes(Lanes into, Lanes from, Lanes where) { return _mm_or_si128(into, _mm_and_si128(from, where)); }
}  // namespace

#define VELMORA_LANE_OP(op) _mm_##op
#define VELMORA_LANE_WHOLE(op) _mm_##op##_si128
#include "simd/fixed_point_lanes.h"
#undef VELMORA_LANE_OP
#undef VELMORA_LANE_WHOLE

namespace {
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
}  // namespace
