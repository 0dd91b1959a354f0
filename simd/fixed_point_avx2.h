// Mask weights and fixed-point products on 16 signed 16-bit lanes, for the
// AVX2 row kernels: the names and signatures of simd/fixed_point_sse2.h. Include
// only from files built for AVX2; internal linkage keeps these copies out of the
// other files.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace {
using Lanes = __m256i;
constexpr int32_t kLanes = 16;  // a block: kLanes pixels, their components in three registers
constexpr int32_t kLaneBytes = int32_t(sizeof(Lanes));

inline Lanes LoadLanes(const int16_t* at) { return _mm256_loadu_si256(reinterpret_cast<const Lanes*>(at)); }
inline void StoreLanes(int16_t* at, Lanes value) { _mm256_storeu_si256(reinterpret_cast<Lanes*>(at), value); }
inline Lanes ZeroLanes() { return _mm256_setzero_si256(); }
inline Lanes AddLanes(Lanes a, Lanes b) { return _mm256_add_epi16(a, b); }
// A store past the cache, to an address aligned to kLaneBytes; the row ends with a fence.
inline void StreamLanes(int16_t* at, Lanes value) { _mm256_stream_si256(reinterpret_cast<Lanes*>(at), value); }

// Low 16 bits of value·weight / 4096, the signed 32-bit product truncated
// toward zero; lanes set in weightWrapped weigh weight + 65536.
inline Lanes ScaleLanes(Lanes value, Lanes weight, Lanes weightWrapped) {
    const Lanes low = _mm256_mullo_epi16(value, weight);
    const Lanes high = _mm256_add_epi16(_mm256_mulhi_epi16(value, weight), _mm256_and_si256(value, weightWrapped));
    const Lanes floorQuotient = _mm256_or_si256(_mm256_slli_epi16(high, 4), _mm256_srli_epi16(low, 12));
    const Lanes negative = _mm256_srai_epi16(high, 15);
    const Lanes exact = _mm256_cmpeq_epi16(_mm256_slli_epi16(low, 4), _mm256_setzero_si256());
    return _mm256_sub_epi16(floorQuotient, _mm256_andnot_si256(exact, negative));
}

inline Lanes ScaleLanes(Lanes value, Lanes weight) { return ScaleLanes(value, weight, _mm256_setzero_si256()); }

inline Lanes ScaleLanesByComplement(Lanes value, Lanes m) {
    const Lanes complement = _mm256_sub_epi16(_mm256_set1_epi16(4096), m);
    const Lanes wrapped = _mm256_cmpgt_epi16(_mm256_set1_epi16(-28671), m);
    return ScaleLanes(value, complement, wrapped);
}

// The same for weights known to lie in 0..4096, in a third of the work: the
// product's sign is the value's, and |value|·weight / 4096 is the high half of
// |value|·(weight·16). A weight of 4096, whose ·16 does not fit, takes |value|.
inline Lanes ScaleLanesInRange(Lanes value, Lanes weightTimes16, Lanes weightIsWhole) {
    const Lanes magnitude = _mm256_abs_epi16(value);
    const Lanes scaled =
        _mm256_blendv_epi8(_mm256_mulhi_epu16(magnitude, weightTimes16), magnitude, weightIsWhole);
    return _mm256_sign_epi16(scaled, value);
}

// m·16 and (4096 − m)·16 with their whole-weight lanes, for m in 0..4096.
struct InRangeWeights {
    Lanes whiteTimes16, whiteIsWhole, blackTimes16, blackIsWhole;
};
inline InRangeWeights SplitInRangeWeight(Lanes m) {
    const Lanes times16 = _mm256_slli_epi16(m, 4);
    return InRangeWeights{times16, _mm256_cmpeq_epi16(m, _mm256_set1_epi16(4096)),
                          _mm256_sub_epi16(_mm256_setzero_si256(), times16),
                          _mm256_cmpeq_epi16(m, _mm256_setzero_si256())};
}

// What a block's weights, read unsigned, hold: all in 0..4096, all 0, all 4096.
struct WeightSpan {
    bool inRange, allBlack, allWhite;
};
inline WeightSpan SpanOf(const Lanes weights[3]) {
    const Lanes highest = _mm256_max_epu16(_mm256_max_epu16(weights[0], weights[1]), weights[2]);
    const Lanes lowest = _mm256_min_epu16(_mm256_min_epu16(weights[0], weights[1]), weights[2]);
    const Lanes excess = _mm256_subs_epu16(highest, _mm256_set1_epi16(4096));
    const Lanes belowWhite = _mm256_xor_si256(lowest, _mm256_set1_epi16(4096));
    const bool inRange = _mm256_testz_si256(excess, excess) != 0;
    return WeightSpan{inRange, _mm256_testz_si256(highest, highest) != 0,
                      inRange && _mm256_testz_si256(belowWhite, belowWhite) != 0};
}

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

// The lanes of a block's three registers that hold a pixel's Y: every third
// component, across register boundaries.
inline Lanes YLanes(int k) {
    return k == 0   ? _mm256_setr_epi16(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1)
           : k == 1 ? _mm256_setr_epi16(0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0)
                    : _mm256_setr_epi16(0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0);
}

inline Lanes OrLanes(Lanes a, Lanes b) { return _mm256_or_si256(a, b); }
inline Lanes BroadcastLanes(int16_t value) { return _mm256_set1_epi16(value); }
inline Lanes AndLanes(Lanes a, Lanes b) { return _mm256_and_si256(a, b); }
inline Lanes XorLanes(Lanes a, Lanes b) { return _mm256_xor_si256(a, b); }
inline bool AllLanesZero(Lanes a) { return _mm256_testz_si256(a, a) != 0; }
}  // namespace
