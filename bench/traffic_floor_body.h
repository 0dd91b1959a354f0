// The floor's row over a vector type and its load, xor and store, included by
// each instruction set's file: frame ^= saved ^ mask, a vector at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {
template <typename Vector, Vector (*Load)(const Vector*), Vector (*Xor)(Vector, Vector), void (*Store)(Vector*, Vector)>
void FloorRow(PixelYc* framePixels, const PixelYc* savedPixels, const PixelYc* maskPixels, int32_t count) {
    auto* frame = reinterpret_cast<uint8_t*>(framePixels);
    const auto* saved = reinterpret_cast<const uint8_t*>(savedPixels);
    const auto* mask = reinterpret_cast<const uint8_t*>(maskPixels);
    const size_t bytes = size_t(count) * sizeof(PixelYc);
    size_t i = 0;
    for (; i + sizeof(Vector) <= bytes; i += sizeof(Vector)) {
        auto* at = reinterpret_cast<Vector*>(frame + i);
        Store(at, Xor(Load(at), Xor(Load(reinterpret_cast<const Vector*>(saved + i)),
                                    Load(reinterpret_cast<const Vector*>(mask + i)))));
    }
    for (; i < bytes; ++i) frame[i] ^= saved[i] ^ mask[i];
}
}  // namespace
