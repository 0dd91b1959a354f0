// Mask preview of one row: each component v of the frame becomes f·v / 4096,
// truncated toward zero, with f = m (keepWhite) or 4096 − m, m the mask's Y.
#pragma once

#include <cstdint>

#include "host/filter_table.h"

using MaskPreviewRowFn = void (*)(PixelYc* frame, const PixelYc* mask, int32_t count, bool keepWhite);

void MaskPreviewRowPlain(PixelYc* frame, const PixelYc* mask, int32_t count, bool keepWhite);

// The fastest row kernel this CPU runs, chosen once; the plain one when forced.
MaskPreviewRowFn SelectMaskPreviewRow();
