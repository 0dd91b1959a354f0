// The two blends on 16 pixels a register; built with -mavx2 and run only where
// the CPU and the OS support it. No inline function of the C++ library is used
// here: a copy compiled for AVX2 could be picked by the linker for other files.
#include <immintrin.h>

#include "apply/kernels/blend_row.h"
#include "simd/fixed_point_avx2.h"
#include "apply/kernels/blend_block.h"

void BlendWhiteKeptRowAvx2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count,
                           BlendRowGuess& guess) {
    BlendRow<true>(frame, saved, mask, count, guess);
}

void BlendWhiteRestoredRowAvx2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count,
                               BlendRowGuess& guess) {
    BlendRow<false>(frame, saved, mask, count, guess);
}
