// Walks a row in blocks of whole pixels for the SIMD row kernels. The last,
// partial block runs through scratch copies, so no lane reads or writes past
// the row and callers never pad their rows. Internal linkage, as the kernels
// that use it are built for different instruction sets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/filter_table.h"

namespace {
inline int16_t* Components(PixelYc* pixels) { return reinterpret_cast<int16_t*>(pixels); }
inline const int16_t* Components(const PixelYc* pixels) { return reinterpret_cast<const int16_t*>(pixels); }

// block(frame, saved, mask) works on kBlockPixels pixels of each; saved may be
// null. A function object, so that it inlines into the loop.
template <int32_t kBlockPixels, typename Block>
inline void RunRowInBlocks(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count, Block block) {
    int32_t left = count;
    for (; left >= kBlockPixels; left -= kBlockPixels) {
        block(Components(frame), saved ? Components(saved) : nullptr, Components(mask));
        frame += kBlockPixels;
        mask += kBlockPixels;
        if (saved) saved += kBlockPixels;
    }
    if (left <= 0) return;
    PixelYc frameTail[kBlockPixels] = {}, savedTail[kBlockPixels] = {}, maskTail[kBlockPixels] = {};
    const size_t bytes = size_t(left) * sizeof(PixelYc);
    std::memcpy(frameTail, frame, bytes);
    if (saved) std::memcpy(savedTail, saved, bytes);
    std::memcpy(maskTail, mask, bytes);
    block(Components(frameTail), Components(savedTail), Components(maskTail));
    std::memcpy(frame, frameTail, bytes);
}
}  // namespace
