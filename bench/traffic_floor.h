// The traffic floor of a blend in the benchmark: every byte of the frame, the
// saved frame and the mask read and the frame's written, as a blend does, with
// one bitwise operation between and no arithmetic; a blend that moves all of
// its bytes cannot be faster.
#pragma once

#include <cstdint>

#include "host/filter_table.h"
#include "simd/kernel_level.h"

using FloorRowFn = void (*)(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count);

void TrafficFloorRowSse2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count);
void TrafficFloorRowAvx2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count);

// At the width the blends run: AVX2 where the level allows it, else SSE2.
FloorRowFn TrafficFloorRow(KernelLevel level);
