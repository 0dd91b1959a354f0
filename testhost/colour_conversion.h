// BT.601 conversion between 8-bit RGB and the host's YC: black Y 0, white Y 4096,
// Cb and Cr 0 for grey. Integer arithmetic, so every target gives the same values.
#pragma once

#include "host/filter_table.h"

PixelYc RgbToYc(PixelRgb rgb);
PixelRgb YcToRgb(PixelYc yc);
