// Nearest-neighbour scaling as the mask takes it: the source index of each mask column and row.
#pragma once

#include <cstdint>

// The source index that nearest-neighbour scaling takes for each of targetCount places: the step
// sourceCount / targetCount in single precision, summed in double precision (so 70 columns to 100
// take 0, 0, 1, 2, ... 6 at 10, where exact fractions give 7). Nothing for a count of 0.
void NearestSourceIndices(int32_t sourceCount, int32_t targetCount, int32_t* indices);
