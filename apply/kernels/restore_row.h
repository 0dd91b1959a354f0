// Restore of one run of pixels: the saved pixels over the frame's.
#pragma once

#include <cstdint>

#include "host/filter_table.h"
#include "simd/kernel_level.h"

using RestoreRowFn = void (*)(PixelYc* frame, const PixelYc* saved, int32_t count);

void RestoreRowPlain(PixelYc* frame, const PixelYc* saved, int32_t count);
// One block copy of the row.
void RestoreRowCopy(PixelYc* frame, const PixelYc* saved, int32_t count);

// The same copy with its stores past the cache.
void RestoreRowStreamSse2(PixelYc* frame, const PixelYc* saved, int32_t count);

// Restores of more bytes than this at once stream their stores: the frame
// would not stay in the cache anyway.
constexpr int64_t kStreamedRestoreBytes = int64_t(4) << 20;

struct RestoreKernels {
    RestoreRowFn row = RestoreRowPlain;          // for restores of up to kStreamedRestoreBytes
    RestoreRowFn streamedRow = RestoreRowPlain;  // for the rows of larger ones
};
// The plain loop at KernelLevel::Plain, the block copies above it.
RestoreKernels SelectRestoreKernels(KernelLevel level);
