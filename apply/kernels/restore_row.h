// Restore of one run of pixels: the saved pixels over the frame's.
#pragma once

#include <cstdint>

#include "host/filter_table.h"
#include "simd/kernel_level.h"

using RestoreRowFn = void (*)(PixelYc* frame, const PixelYc* saved, int32_t count);

void RestoreRowPlain(PixelYc* frame, const PixelYc* saved, int32_t count);
// One block copy of the row.
void RestoreRowCopy(PixelYc* frame, const PixelYc* saved, int32_t count);

// The plain loop at KernelLevel::Plain, the block copy above it.
RestoreRowFn SelectRestoreRow(KernelLevel level);
