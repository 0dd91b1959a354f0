// The mask built straight from a BMP file's bytes in the mask's size: only the
// source rows and columns that nearest-neighbour scaling takes are decoded.
#pragma once

#include <cstdint>

#include "host/host_services.h"
#include "start/bitmap/bitmap_layout.h"
#include "start/bitmap/byte_reader.h"

// mask: height rows of width PixelYc, the whole picture scaled nearest neighbour (NearestSourceIndices on both axes).
// Each distinct source row is decoded once and its distinct taken pixels converted by one call (colour-table depths:
// each entry that a taken pixel names, by one call at its first use). False, with the mask untouched, when the working
// rows cannot be had. The layout must come from ParseBitmap for these bytes.
bool RenderMask(ByteSpan bytes, const BitmapLayout& layout, PixelYc* mask, int32_t width, int32_t height,
                ConvertRgbToYcFn convert);
