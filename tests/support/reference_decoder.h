// The plain way to a mask, kept beside the plug-in's as its reference: every
// pixel of the file decoded into a whole picture, then the picture scaled.
#pragma once

#include <cstdint>
#include <vector>

#include "host/host_services.h"
#include "start/bitmap_file.h"
#include "start/mask_decoder.h"

// layout.width x layout.rows PixelYc, top row first; each pixel converted by a call of its own.
std::vector<PixelYc> ReferenceDecode(const BitmapFile& file, const BitmapLayout& layout, ConvertRgbToYcFn convert);

// The decoded picture scaled by ScaleNearest to width x height.
std::vector<PixelYc> ReferenceMask(const BitmapFile& file, const BitmapLayout& layout, int32_t width, int32_t height,
                                   ConvertRgbToYcFn convert);
