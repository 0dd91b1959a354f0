// The blend's peer in the benchmark: the same exact arithmetic on 16-bit lanes
// for every block, with no prefetch and no look at the mask's runs, so that the
// plug-in's blends are judged against plain arithmetic on the same frames.
#pragma once

#include <cstdint>

#include "host/filter_table.h"
#include "simd/kernel_level.h"

using PeerBlendRowFn = void (*)(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count);

void PeerWhiteKeptRowSse2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count);
void PeerWhiteRestoredRowSse2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count);
void PeerWhiteKeptRowAvx2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count);
void PeerWhiteRestoredRowAvx2(PixelYc* frame, const PixelYc* saved, const PixelYc* mask, int32_t count);

// The widest the CPU runs: the level the plug-ins choose.
PeerBlendRowFn PeerBlendRow(KernelLevel level, bool whiteKept);
