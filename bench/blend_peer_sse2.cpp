/*
 * Builds the peer's two rows on SSE2 lanes, whose header must precede the shared body, and picks
 * the row function for a level and blend.
 */
#include <emmintrin.h>

#include "bench/blend_peer.h"
#include "simd/fixed_point_sse2.h"
#include "bench/blend_peer_body.h"

void PeerWhiteKeptRowSse2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count) {
    PeerRow<true>(frame, saved, mask, count);
}
void PeerWhiteRestoredRowSse2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count) {
    PeerRow<false>(frame, saved, mask, count);
}

PeerBlendRowFn PeerBlendRow(KernelLevel level, bool whiteKept) {
    // Any level other than AVX2, plain included, gets the SSE2 rows.
    if (UsableKernelLevel(level) == KernelLevel::Avx2)
        return whiteKept ? PeerWhiteKeptRowAvx2 : PeerWhiteRestoredRowAvx2;
    return whiteKept ? PeerWhiteKeptRowSse2 : PeerWhiteRestoredRowSse2;
}
