// What a host may know of the start filter beyond its table: where each of its
// tracks and check boxes sits in the table's arrays and in the host's run-time
// values, and the keys under which it keeps the bitmap slots in the host's
// settings store (the editor's settings file, or our host putting a file in a slot).
#pragma once

#include <cstdio>
#include <string>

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

// A slot's file name and full path, numbered by slot; the unnumbered pair is an
// older form of slot 0, read before the numbered keys.
constexpr char kSlotNameKeyFormat[] = "BmpFileName%d";
constexpr char kSlotPathKeyFormat[] = "BmpFilePath%d";
constexpr char kOlderSlotNameKey[] = "BmpFileName";
constexpr char kOlderSlotPathKey[] = "BmpFilePath";

// One slot's numbered key: SlotKey(kSlotPathKeyFormat, 7) is "BmpFilePath7".
inline std::string SlotKey(const char* format, int slot) {
    char key[32];
    std::snprintf(key, sizeof key, format, slot);
    return key;
}
}  // namespace start_controls
