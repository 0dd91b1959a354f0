// The start filter's tracks and check boxes as the host's run-time arrays hold them,
// read in one place for the frame and for the settings road.
#pragma once

#include <cstdint>

#include "host/filter_table.h"

struct ControlValues {
    int32_t x, y, width, height, slot;  // tracks 0 to 4
    int32_t keepInside;                 // check box 0
    int32_t preview;                    // check box 1
    int32_t maskMode;                   // check box 2
};

ControlValues ReadControlValues(const FilterTable& record);
// The same from the host's arrays of track and check values.
ControlValues ReadControlValues(const int32_t* trackValues, const int32_t* checkValues);
