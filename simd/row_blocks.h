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

// A zeroed block of pixels holding a copy of the first bytes of a row.
template <int32_t kBlockPixels>
struct ScratchBlock {
    PixelYc pixels[kBlockPixels] = {};
    ScratchBlock(const PixelYc* row, size_t bytes) { std::memcpy(pixels, row, bytes); }
};

// One block over the first count (< kBlockPixels) pixels of the frame and of
// each row it reads, through scratch copies; only the frame's is copied back.
template <int32_t kBlockPixels, typename Block, typename... Rows>
inline void RunPartialBlock(PixelYc* frame, int32_t count, Block block, Rows... rows) {
    const size_t bytes = size_t(count) * sizeof(PixelYc);
    ScratchBlock<kBlockPixels> frameTail(frame, bytes);
    block(Components(frameTail.pixels), Components(ScratchBlock<kBlockPixels>(rows, bytes).pixels)...);
    std::memcpy(frame, frameTail.pixels, bytes);
}

// A block policy is a function object, so that it inlines into the loop:
// block(frame, rows...) works on Block::kPixels pixels of the frame and of each
// row it reads, and Block::kAlignBytes is where the frame's whole blocks should
// start. The first few pixels run apart so that those blocks start aligned
// where they can.
template <typename Block, typename... Rows>
inline void RunRowInBlocks(PixelYc* frame, int32_t count, Block block, Rows... rows) {
    constexpr int32_t kBlockPixels = Block::kPixels;
    if (count <= 0) return;
    int32_t lead = PixelsBeforeAlignment<kBlockPixels, Block::kAlignBytes>(frame);
    if (lead > count) lead = count;
    if (lead > 0) {
        RunPartialBlock<kBlockPixels>(frame, lead, block, rows...);
        frame += lead;
        ((rows += lead), ...);
    }
    int32_t left = count - lead;
    for (; left >= kBlockPixels; left -= kBlockPixels) {
        block(Components(frame), Components(rows)...);
        frame += kBlockPixels;
        ((rows += kBlockPixels), ...);
    }
    if (left > 0) RunPartialBlock<kBlockPixels>(frame, left, block, rows...);
}
}  // namespace
