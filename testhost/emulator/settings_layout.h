// Where the host puts a filter's controls in its settings window, in pixels:
// one row per track (name, bar, value), then one row per check box.
#pragma once

#include "host/filter_table.h"

struct SettingsLayout {
    static constexpr int kClientWidth = 360;
    static constexpr int kMargin = 6;
    static constexpr int kTrackRowHeight = 28;
    static constexpr int kCheckRowHeight = 22;

    static int TrackRowTop(int index) { return kMargin + index * kTrackRowHeight; }
    static int CheckRowTop(const FilterTable& table, int index) {
        return kMargin + table.trackCount * kTrackRowHeight + index * kCheckRowHeight;
    }
    static int ClientHeight(const FilterTable& table) {
        return 2 * kMargin + table.trackCount * kTrackRowHeight + table.checkCount * kCheckRowHeight;
    }
};
