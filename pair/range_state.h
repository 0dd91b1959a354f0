// RangeState: the block in which the start filter publishes the region, the
// frame buffer's size, its check boxes and its two buffers. The apply library
// reads it in place through the address it gets from RangeStateQuery, so the
// order and width of the words are the interface between the two libraries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/filter_table.h"

struct RangeStateBlock {
    int32_t activity;     // 0: IsFilterActive in the last answer, 0 while the preview is on
    int32_t keepInside;   // 1: check box 0 as of the last frame
    int32_t preview;      // 2: check box 1 as of the last frame
    int32_t maxWidth;     // 3: row stride of the edit buffer and the SnapshotBuffer
    int32_t maxHeight;    // 4: rows of the edit buffer and the SnapshotBuffer
    int32_t left;         // 5: X
    int32_t top;          // 6: Y
    int32_t right;        // 7: X + W (rectangle) or the MaskBuffer's width (mask)
    int32_t bottom;       // 8: Y + H (rectangle) or the MaskBuffer's height (mask)
    PixelYc* snapshot;    // 9: SnapshotBuffer, null while there is none
    PixelYc* mask;        // 10: MaskBuffer, null while there is none
};

static_assert(sizeof(RangeStateBlock) == 44, "RangeState is eleven 32-bit words");
static_assert(offsetof(RangeStateBlock, keepInside) == 4 && offsetof(RangeStateBlock, preview) == 8 &&
                  offsetof(RangeStateBlock, maxWidth) == 12 && offsetof(RangeStateBlock, maxHeight) == 16 &&
                  offsetof(RangeStateBlock, left) == 20 && offsetof(RangeStateBlock, top) == 24 &&
                  offsetof(RangeStateBlock, right) == 28 && offsetof(RangeStateBlock, bottom) == 32 &&
                  offsetof(RangeStateBlock, snapshot) == 36 && offsetof(RangeStateBlock, mask) == 40,
              "RangeState word positions");
