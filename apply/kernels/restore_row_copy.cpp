/*
 * Copies a row with one memcpy; zero or negative counts do nothing.
 */
#include <cstring>

#include "apply/kernels/restore_row.h"

void RestoreRowCopy(PixelYc* frame, const PixelYc* saved, int32_t count) {
    if (count > 0) std::memcpy(frame, saved, size_t(count) * sizeof(PixelYc));
}
