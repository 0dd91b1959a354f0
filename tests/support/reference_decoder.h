// The plain way to a mask, kept beside the plug-in's as its reference: the file's
// headers read here on their own, every pixel decoded into a whole picture, then
// the picture scaled by the tests' model scaler. Nothing of the plug-in's reader
// is used, so a fault in its layout or its indices shows as a difference.
#pragma once

#include <cstdint>
#include <vector>

#include "host/host_services.h"
#include "start/bitmap/byte_reader.h"

struct ReferencePicture {
    int32_t width = 0, rows = 0;
    std::vector<PixelYc> pixels;  // top row first; each pixel converted by a call of its own
};

// False when this reading of the file finds no picture it can decode wholly inside the bytes.
bool ReferenceDecode(ByteSpan bytes, ConvertRgbToYcFn convert, ReferencePicture* picture);

// The decoded picture scaled to width x height; empty when ReferenceDecode fails.
std::vector<PixelYc> ReferenceMask(ByteSpan bytes, int32_t width, int32_t height, ConvertRgbToYcFn convert);
