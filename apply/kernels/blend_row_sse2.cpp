// The two blends on 8 pixels a register.
#include <emmintrin.h>

#include "apply/kernels/blend_row.h"
#include "simd/fixed_point_sse2.h"
#include "apply/kernels/blend_block.h"

void BlendWhiteKeptRowSse2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count,
                           BlendRowGuess& guess) {
    // With true, the mask's Y weights the frame: 4096 keeps a frame pixel and 0 replaces it with
    // the saved one.
    BlendRow<true>(frame, saved, mask, count, guess);
}

void BlendWhiteRestoredRowSse2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count,
                               BlendRowGuess& guess) {
    // With false the weights swap, so 4096 brings the saved pixel back.
    BlendRow<false>(frame, saved, mask, count, guess);
}
