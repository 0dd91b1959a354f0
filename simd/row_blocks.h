// Walks a row in blocks of whole pixels for the SIMD row kernels. Partial
// blocks (before the first aligned block and at the end) run through scratch
// copies, so no lane reads or writes past the row and callers never pad rows.
// Internal linkage, as the kernels that use it are built for different
// instruction sets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/filter_table.h"

namespace {
inline int16_t* Components(PixelYc* pixels) { return reinterpret_cast<int16_t*>(pixels); }
inline const int16_t* Components(const PixelYc* pixels) { return reinterpret_cast<const int16_t*>(pixels); }

// Pixels to take before the frame's blocks start at a multiple of kAlignBytes,
// fewer than kBlockPixels; 0 where no multiple of 6 bytes gets there.
template <int32_t kBlockPixels, int32_t kAlignBytes>
inline int32_t PixelsBeforeAlignment(const PixelYc* frame) {
    const uintptr_t misalignment = reinterpret_cast<uintptr_t>(frame) % kAlignBytes;
    for (int32_t k = 0; k < kBlockPixels; ++k)
        if ((misalignment + sizeof(PixelYc) * k) % kAlignBytes == 0) return k;
    return 0;
}

// One block over the first count (< kBlockPixels) pixels, through scratch copies.
template <int32_t kBlockPixels, typename Block>
inline void RunPartialBlock(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count, Block block) {
    PixelYc frameTail[kBlockPixels] = {}, savedTail[kBlockPixels] = {}, maskTail[kBlockPixels] = {};
    const size_t bytes = size_t(count) * sizeof(PixelYc);
    std::memcpy(frameTail, frame, bytes);
    if (saved) std::memcpy(savedTail, saved, bytes);
    std::memcpy(maskTail, mask, bytes);
    block(Components(frameTail), Components(savedTail), Components(maskTail));
    std::memcpy(frame, frameTail, bytes);
}

// A block policy is a function object: block(frame, saved, mask) works on
// Block::kPixels pixels of each (saved may be null), Block::kAlignBytes is where
// the frame's whole blocks should start, and an EndRow(), where it has one, ends
// every row. A function object, so that it inlines into the loop. The first few
// pixels run apart so that the frame's blocks start aligned where they can.
template <typename Block>
inline void RunRowInBlocks(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count, Block block) {
    constexpr int32_t kBlockPixels = Block::kPixels;
    if (count <= 0) return;
    int32_t lead = PixelsBeforeAlignment<kBlockPixels, Block::kAlignBytes>(frame);
    if (lead > count) lead = count;
    if (lead > 0) {
        RunPartialBlock<kBlockPixels>(frame, saved, mask, lead, block);
        frame += lead;
        mask += lead;
        if (saved) saved += lead;
    }
    int32_t left = count - lead;
    for (; left >= kBlockPixels; left -= kBlockPixels) {
        block(Components(frame), saved ? Components(saved) : nullptr, Components(mask));
        frame += kBlockPixels;
        mask += kBlockPixels;
        if (saved) saved += kBlockPixels;
    }
    if (left > 0) RunPartialBlock<kBlockPixels>(frame, saved, mask, left, block);
    if constexpr (requires { block.EndRow(); }) block.EndRow();
}
}  // namespace
