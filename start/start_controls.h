// Where each of the start filter's tracks and check boxes sits in its table's
// arrays and in the host's run-time values.
#pragma once

namespace start_controls {
constexpr int kTrackX = 0;       // left column of the region
constexpr int kTrackY = 1;       // top row of the region
constexpr int kTrackWidth = 2;
constexpr int kTrackHeight = 3;
constexpr int kTrackSlot = 4;    // bitmap slot, 0 to 100
constexpr int kTrackCount = 5;

constexpr int kCheckInsideOnly = 0;  // which side keeps the intermediate filters' effect
constexpr int kCheckPreview = 1;     // show the region instead of saving the frame
constexpr int kCheckBitmap = 2;      // mask mode
constexpr int kCheckCount = 3;
}  // namespace start_controls
