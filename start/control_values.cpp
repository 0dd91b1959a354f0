/*
 * Copies the host's track and check-box arrays into one struct with named fields; the record
 * overload only forwards its two arrays, so both overloads give the same values.
 */
#include "start/control_values.h"

#include "pair/start_controls.h"

using namespace start_controls;

ControlValues ReadControlValues(const FilterTable& record) {
    return ReadControlValues(record.trackValues, record.checkValues);
}

ControlValues ReadControlValues(const int32_t* track, const int32_t* check) {
    // Values pass through unclamped, and both arrays must reach the highest index used here.
    return ControlValues{.x = track[kTrackX],
                         .y = track[kTrackY],
                         .width = track[kTrackWidth],
                         .height = track[kTrackHeight],
                         .slot = track[kTrackSlot],
                         .keepInside = check[kCheckInsideOnly],
                         .preview = check[kCheckPreview],
                         .maskMode = check[kCheckBitmap]};
}
