// The colour-index scan of the reader: whether any pixel of a picture names a
// colour-table entry above a limit, a word of indices at a time.
#pragma once

#include <cstdint>

#include "start/bitmap/bitmap_layout.h"
#include "start/bitmap/byte_reader.h"

// True when no pixel of the picture names a colour index above limit: rows of 1, 2, 4 or 8 bits, or a
// run-length stream. Only the pixels inside the picture count: not a row's padding bits, not runs past
// its right edge. A word of indices is read at a time and the read stops at the first index above limit,
// so it costs about a read of the bytes. The layout's fields but the table's must hold for these bytes.
// waypoints, when given, receives the places of a run-length stream where the render may begin a row.
bool PixelIndicesAtMost(ByteSpan bytes, const BitmapLayout& layout, uint32_t limit,
                        RunLengthWaypoints* waypoints = nullptr);
