// BT.601 conversion between 8-bit RGB and the host's YC: black Y 0, white Y 4096,
// Cb and Cr 0 for grey. Integer arithmetic, so every target gives the same values.
#pragma once

#include "host/filter_table.h"

PixelYc RgbToYc(PixelRgb rgb);
PixelRgb YcToRgb(PixelYc yc);

// The same over arrays, in the shape of the host's conversion operations.
int32_t HOST_CALL ConvertRgbArrayToYc(PixelYc* destination, const PixelRgb* source, int32_t count);
int32_t HOST_CALL ConvertYcArrayToRgb(PixelRgb* destination, const PixelYc* source, int32_t count);
