// Built with -mavx2; run only where the CPU and the OS support it.
#include <immintrin.h>

#include "bench/blend_peer.h"
#include "simd/fixed_point_avx2.h"
#include "bench/blend_peer_body.h"

void PeerWhiteKeptRowAvx2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count) {
    PeerRow<true>(frame, saved, mask, count);
}
void PeerWhiteRestoredRowAvx2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count) {
    PeerRow<false>(frame, saved, mask, count);
}
