// The lanes of the AVX2 row kernels: 16 signed 16-bit lanes. The names of the
// instructions that simd/fixed_point_lanes.h maps one to one onto its lane
// primitives, and the primitives whose AVX2 instructions SSE2 lacks; then the
// arithmetic written once over them and the spread of the mask's Ys, AVX2's
// own, a shuffle across the register's halves.
// Include only from files built for AVX2; internal linkage keeps these copies
// out of the other files.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace {
using Lanes = __m256i;

inline bool AllLanesZero(Lanes a) { return _mm256_testz_si256(a, a) != 0; }
inline Lanes MaxUnsignedLanes(Lanes a, Lanes b) { return _mm256_max_epu16(a, b); }
inline Lanes MinUnsignedLanes(Lanes a, Lanes b) { return _mm256_min_epu16(a, b); }

// |a| (−32768 stays, read unsigned as 32768) and a negated where b is
// negative. The sign instruction also zeroes the lanes where b is 0: callers
// pass an a that is 0 there.
inline Lanes AbsLanes(Lanes a) { return _mm256_abs_epi16(a); }
inline Lanes NegateWhereNegativeLanes(Lanes a, Lanes b) { return _mm256_sign_epi16(a, b); }

// into with from's lanes where where is set; SSE2's form needs an into that is 0 there.
inline Lanes MergeLanes(Lanes into, Lanes from, Lanes where) { return _mm256_blendv_epi8(into, from, where); }
}  // namespace

#define VELMORA_LANE_OP(op) _mm256_##op
#define VELMORA_LANE_WHOLE(op) _mm256_##op##_si256
#include "simd/fixed_point_lanes.h"
#undef VELMORA_LANE_OP
#undef VELMORA_LANE_WHOLE

namespace {
// Byte picks that put, in each 16-bit lane, the Y of the lane's pixel. Register
// k of a 16-pixel block is filled from 32 bytes loaded at the block's pixel 5k,
// whose dwords 0, 1, 3, 4 (low half) and 3, 4, 6, 7 (high half) hold the Ys of
// pixels 0 to 3 and 2 to 5 of that load, at bytes 0, 6, 8, 14 of each half.
struct BytePicks {
    alignas(32) int8_t bytes[32];
};
constexpr BytePicks PickWords(const int (&wordBytes)[16]) {
    BytePicks picks{};
    for (int lane = 0; lane < 16; ++lane) {
        picks.bytes[2 * lane] = int8_t(wordBytes[lane]);
        picks.bytes[2 * lane + 1] = int8_t(wordBytes[lane] + 1);
    }
    return picks;
}
constexpr BytePicks kSpreadPicks[3] = {
    PickWords({0, 0, 0, 6, 6, 6, 8, 8, /**/ 0, 6, 6, 6, 8, 8, 8, 14}),
    PickWords({0, 0, 6, 6, 6, 8, 8, 8, /**/ 6, 6, 6, 8, 8, 8, 14, 14}),
    PickWords({0, 6, 6, 6, 8, 8, 8, 14, /**/ 6, 6, 8, 8, 8, 14, 14, 14}),
};

// Three registers of 16 components (16 pixels), each lane its pixel's mask Y.
inline void SpreadMaskY(const int16_t* mask, Lanes weights[3]) {
    const Lanes gather = _mm256_setr_epi32(0, 1, 3, 4, 3, 4, 6, 7);
    for (int k = 0; k < 3; ++k) {
        const Lanes loaded = _mm256_loadu_si256(reinterpret_cast<const Lanes*>(mask + 15 * k));
        const Lanes picks = _mm256_load_si256(reinterpret_cast<const Lanes*>(kSpreadPicks[k].bytes));
        weights[k] = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(loaded, gather), picks);
    }
}
}  // namespace
