// Restore of one run of pixels: the saved pixels over the frame's.
#pragma once

#include <cstdint>

#include "host/filter_table.h"

using RestoreRowFn = void (*)(PixelYc* frame, const PixelYc* saved, int32_t count);

void RestoreRowPlain(PixelYc* frame, const PixelYc* saved, int32_t count);
RestoreRowFn SelectRestoreRow();
