// The mask as the start filter should build it, derived from the picture as the
// test wrote it (not from the file's bytes): each pixel's colour through the
// host's conversion, scaled nearest neighbour with single-precision steps.
#pragma once

#include <cstdint>
#include <vector>

#include "host/filter_table.h"
#include "tests/support/bmp_fixture.h"

// The picture's colours in the host's YC, top row first; 16 and 32 bits through their bit masks.
std::vector<PixelYc> ModelDecodedPicture(const BmpPicture& picture);

// The tests' one nearest-neighbour scaler: width x height pixels into mask (rows of width, no gap)
// from the decoded picture (pictureWidth x pictureRows, top row first). Nothing for an empty size.
void ModelScaleInto(const PixelYc* decoded, int32_t pictureWidth, int32_t pictureRows, PixelYc* mask, int32_t width,
                    int32_t height);

// width x height pixels of the decoded picture (pictureWidth x pictureRows) scaled to the region.
std::vector<PixelYc> ModelScaledMask(const std::vector<PixelYc>& decoded, int32_t pictureWidth, int32_t pictureRows,
                                     int32_t width, int32_t height);
