// Nearest-neighbour scaling: the source index of each mask column and row, and the scale of a whole
// decoded picture that the mask build must equal.
#pragma once

#include <cstdint>

#include "host/filter_table.h"

// mask: height rows of width PixelYc. The steps are single precision, summed in double precision,
// so that masks come out exactly as they always have (70 columns to 100 take 0, 0, 1, 2, ... 6 at 10).
void ScaleNearest(const PixelYc* image, int32_t imageWidth, int32_t imageRows, PixelYc* mask, int32_t width,
                  int32_t height);

// The source index that nearest-neighbour scaling takes for each of targetCount places, by the same
// single-precision step and double-precision sum as ScaleNearest.
void NearestSourceIndices(int32_t sourceCount, int32_t targetCount, int32_t* indices);
