// Blend of one row by the mask's Y, per component, each product divided by
// 4096 on its own with truncation toward zero, the low 16 bits stored:
//   white kept:     (4096 − m)·s / 4096 + m·f / 4096
//   white restored: (4096 − m)·f / 4096 + m·s / 4096
#pragma once

#include <cstdint>

#include "host/filter_table.h"
#include "simd/kernel_level.h"

// What a row's blend guesses of the next row's mask, for the way it walks the
// row: rows of a mask resemble their neighbours. Any guess gives the same
// pixels; a fresh one for each frame's first row.
struct BlendRowGuess {
    bool testRuns = true;   // look for uniform runs to leave or copy
    int32_t plainRows = 0;  // rows walked without, to space the probes for runs
    // Not a guess, the caller's choice for the frame: copy uniform runs with
    // stores past the cache (for blends of more than kStreamedBlendBytes).
    bool streamCopies = false;
};

// Blends of more of the frame's bytes than this copy with stores past the
// cache: the frame would not stay in the cache anyway. Below it, the frame a
// host has just written is likely still there, and plain stores cost less.
constexpr int64_t kStreamedBlendBytes = int64_t(16) << 20;

using BlendRowFn = void (*)(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count,
                            BlendRowGuess& guess);

// The plain kernels take no guess.
void BlendWhiteKeptRowPlain(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count,
                            BlendRowGuess& guess);
void BlendWhiteRestoredRowPlain(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count,
                                BlendRowGuess& guess);

// The same results, bit for bit, on 8 (SSE2) or 16 (AVX2) pixels at a time.
void BlendWhiteKeptRowSse2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count,
                           BlendRowGuess& guess);
void BlendWhiteRestoredRowSse2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count,
                               BlendRowGuess& guess);
void BlendWhiteKeptRowAvx2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count,
                           BlendRowGuess& guess);
void BlendWhiteRestoredRowAvx2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count,
                               BlendRowGuess& guess);

struct BlendKernels {
    BlendRowFn whiteKept = BlendWhiteKeptRowPlain;
    BlendRowFn whiteRestored = BlendWhiteRestoredRowPlain;
};
// The kernels of the given level, or of the highest below it that this CPU runs.
BlendKernels SelectBlendKernels(KernelLevel level);
