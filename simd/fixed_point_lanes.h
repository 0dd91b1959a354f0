// The row kernels' lanes and fixed-point arithmetic, written once over one
// instruction set: simd/fixed_point_sse2.h and simd/fixed_point_avx2.h each
// include this after Lanes, the primitives their instruction sets do not share,
// and the names of the instructions that map one to one:
//   VELMORA_LANE_OP(op)     an instruction on 16-bit lanes (add_epi16),
//   VELMORA_LANE_WHOLE(op)  one on the whole register (and: and_si128).
// Every kernel file so compiles its own copy for its own instruction set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace {
constexpr int32_t kLaneBytes = int32_t(sizeof(Lanes));
constexpr int32_t kLanes = kLaneBytes / 2;  // a block: kLanes pixels, their components in three registers

inline Lanes LoadLanes(const int16_t* at) { return VELMORA_LANE_WHOLE(loadu)(reinterpret_cast<const Lanes*>(at)); }
inline void StoreLanes(int16_t* at, Lanes value) { VELMORA_LANE_WHOLE(storeu)(reinterpret_cast<Lanes*>(at), value); }
// A store past the cache, to an address aligned to kLaneBytes; the row ends with FenceStreams().
inline void StreamLanes(int16_t* at, Lanes value) { VELMORA_LANE_WHOLE(stream)(reinterpret_cast<Lanes*>(at), value); }
// The streamed stores are seen before anything after it.
inline void FenceStreams() { _mm_sfence(); }

inline Lanes ZeroLanes() { return VELMORA_LANE_WHOLE(setzero)(); }
inline Lanes BroadcastLanes(int16_t value) { return VELMORA_LANE_OP(set1_epi16)(value); }
inline Lanes AddLanes(Lanes a, Lanes b) { return VELMORA_LANE_OP(add_epi16)(a, b); }
inline Lanes SubLanes(Lanes a, Lanes b) { return VELMORA_LANE_OP(sub_epi16)(a, b); }
// Read unsigned: a − b, or 0 where b is larger.
inline Lanes SubUnsignedSaturatedLanes(Lanes a, Lanes b) { return VELMORA_LANE_OP(subs_epu16)(a, b); }
// The low and the high 16 bits of the 32-bit products.
inline Lanes MulLowLanes(Lanes a, Lanes b) { return VELMORA_LANE_OP(mullo_epi16)(a, b); }
inline Lanes MulHighLanes(Lanes a, Lanes b) { return VELMORA_LANE_OP(mulhi_epi16)(a, b); }
inline Lanes MulHighUnsignedLanes(Lanes a, Lanes b) { return VELMORA_LANE_OP(mulhi_epu16)(a, b); }
template <int kBits>
inline Lanes ShiftLeftLanes(Lanes a) { return VELMORA_LANE_OP(slli_epi16)(a, kBits); }
template <int kBits>
inline Lanes ShiftRightLanes(Lanes a) { return VELMORA_LANE_OP(srli_epi16)(a, kBits); }
template <int kBits>
inline Lanes ShiftRightSignedLanes(Lanes a) { return VELMORA_LANE_OP(srai_epi16)(a, kBits); }
// All ones where the signed comparison holds.
inline Lanes EqualLanes(Lanes a, Lanes b) { return VELMORA_LANE_OP(cmpeq_epi16)(a, b); }
inline Lanes GreaterLanes(Lanes a, Lanes b) { return VELMORA_LANE_OP(cmpgt_epi16)(a, b); }
inline Lanes AndLanes(Lanes a, Lanes b) { return VELMORA_LANE_WHOLE(and)(a, b); }
// b where a is clear.
inline Lanes AndNotLanes(Lanes a, Lanes b) { return VELMORA_LANE_WHOLE(andnot)(a, b); }
inline Lanes OrLanes(Lanes a, Lanes b) { return VELMORA_LANE_WHOLE(or)(a, b); }
inline Lanes XorLanes(Lanes a, Lanes b) { return VELMORA_LANE_WHOLE(xor)(a, b); }

// Low 16 bits of value·weight / 4096, the signed 32-bit product truncated
// toward zero. Lanes set in weightWrapped weigh weight + 65536: 4096 − m for
// m below −28671 does not fit 16 bits, and its product's high half gains value.
inline Lanes ScaleLanes(Lanes value, Lanes weight, Lanes weightWrapped) {
    const Lanes low = MulLowLanes(value, weight);
    const Lanes high = AddLanes(MulHighLanes(value, weight), AndLanes(value, weightWrapped));
    // Bits 12 to 27 of the product: the floor of the quotient.
    const Lanes floorQuotient = OrLanes(ShiftLeftLanes<4>(high), ShiftRightLanes<12>(low));
    // A negative product with a remainder rounds up by one to truncate.
    const Lanes negative = ShiftRightSignedLanes<15>(high);
    const Lanes exact = EqualLanes(ShiftLeftLanes<4>(low), ZeroLanes());
    return SubLanes(floorQuotient, AndNotLanes(exact, negative));
}

inline Lanes ScaleLanes(Lanes value, Lanes weight) { return ScaleLanes(value, weight, ZeroLanes()); }

// value·(4096 − m) / 4096 for any 16-bit m.
inline Lanes ScaleLanesByComplement(Lanes value, Lanes m) {
    const Lanes complement = SubLanes(BroadcastLanes(4096), m);
    const Lanes wrapped = GreaterLanes(BroadcastLanes(-28671), m);
    return ScaleLanes(value, complement, wrapped);
}

// The same for weights known to lie in 0..4096, in a third of the work: the
// product's sign is the value's, and |value|·weight / 4096 is the high half of
// |value|·(weight·16). A weight of 4096, whose ·16 wraps to 0 and so gives 0
// there, takes |value|.
inline Lanes ScaleLanesInRange(Lanes value, Lanes weightTimes16, Lanes weightIsWhole) {
    const Lanes magnitude = AbsLanes(value);
    const Lanes scaled = MergeLanes(MulHighUnsignedLanes(magnitude, weightTimes16), magnitude, weightIsWhole);
    return NegateWhereNegativeLanes(scaled, value);
}

// m·16 and (4096 − m)·16 with their whole-weight lanes, for m in 0..4096.
struct InRangeWeights {
    Lanes whiteTimes16, whiteIsWhole, blackTimes16, blackIsWhole;
};
inline InRangeWeights SplitInRangeWeight(Lanes m) {
    const Lanes times16 = ShiftLeftLanes<4>(m);
    return InRangeWeights{times16, EqualLanes(m, BroadcastLanes(4096)), SubLanes(ZeroLanes(), times16),
                          EqualLanes(m, ZeroLanes())};
}

// What a block's weights, read unsigned, hold: all in 0..4096, all 0, all 4096.
struct WeightSpan {
    bool inRange, allBlack, allWhite;
};
inline WeightSpan SpanOf(const Lanes weights[3]) {
    const Lanes white = BroadcastLanes(4096);
    const Lanes highest = MaxUnsignedLanes(MaxUnsignedLanes(weights[0], weights[1]), weights[2]);
    const Lanes lowest = MinUnsignedLanes(MinUnsignedLanes(weights[0], weights[1]), weights[2]);
    const Lanes excess = SubUnsignedSaturatedLanes(highest, white);
    return WeightSpan{AllLanesZero(excess), AllLanesZero(highest),
                      AllLanesZero(OrLanes(excess, XorLanes(lowest, white)))};
}

// The lanes of a block's three registers that hold a pixel's Y: every third
// component, across register boundaries. Vector constants, not loads from a
// table: the compiler reloads a constant where registers run short, but keeps
// a loaded value, spilling others. Built from the register's 64-bit words, the
// elements both instruction sets' lane types are made of.
constexpr long long YComponentWord(int k, size_t word) {
    unsigned long long bits = 0;
    for (int32_t lane = 0; lane < 4; ++lane)
        if ((kLanes * k + 4 * int32_t(word) + lane) % 3 == 0) bits |= 0xFFFFull << (16 * lane);
    return static_cast<long long>(bits);
}
template <int k, size_t... kWords>
constexpr Lanes PickYComponents(std::index_sequence<kWords...>) {
    return Lanes{YComponentWord(k, kWords)...};
}
constexpr std::make_index_sequence<kLaneBytes / 8> kLaneWords{};
constexpr Lanes kYLanes[3] = {PickYComponents<0>(kLaneWords), PickYComponents<1>(kLaneWords),
                              PickYComponents<2>(kLaneWords)};
inline Lanes YLanes(int k) { return kYLanes[k]; }

// kBytes of components copied with stores past the cache, to an address
// aligned to kLaneBytes; the row ends with FenceStreams().
template <int32_t kBytes>
[[gnu::always_inline]] inline void StreamCopy(int16_t* to, const int16_t* from) {
    static_assert(kBytes % kLaneBytes == 0, "whole registers");
#pragma GCC unroll 16
    for (int32_t k = 0; k < kBytes / kLaneBytes; ++k) StreamLanes(to + kLanes * k, LoadLanes(from + kLanes * k));
}
}  // namespace
