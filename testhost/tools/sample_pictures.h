// Pictures the host makes itself for its demonstration: a colourful scene and
// two masks. Plain integer and IEEE arithmetic, so every build makes the same bytes.
#pragma once

#include "testhost/tools/bmp_image.h"

// Sky, sun, hills, a house and colour bars.
RgbImage MakeSampleScene(int32_t width = 640, int32_t height = 360);
// White in the middle, fading smoothly to black at the edges of the ellipse.
RgbImage MakeRadialMask(int32_t width, int32_t height);
// A white five-pointed star on black, hard edges.
RgbImage MakeStarMask(int32_t width, int32_t height);
