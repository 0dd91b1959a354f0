// The start filter's work on one frame: publish the region, then save the
// whole edit buffer or draw the preview.
#pragma once

#include <cstdint>

#include "host/host_services.h"
#include "simd/kernel_level.h"
#include "pair/range_state.h"

struct StartSettings {
    int32_t x, y, width, height, slot;  // tracks 0 to 4
    int32_t keepInside;                 // check box 0
    int32_t preview;                    // check box 1
    int32_t maskMode;                   // check box 2
};

StartSettings ReadStartSettings(const FilterTable& record);
// The same from the host's arrays of track and check values.
StartSettings ReadStartSettings(const int32_t* trackValues, const int32_t* checkValues);

struct EditFrame {
    PixelYc* pixels;  // maxHeight rows of maxWidth pixels
    int32_t width, height;
    int32_t maxWidth, maxHeight;
};

struct ColourConversions {
    ConvertYcToRgbFn toRgb;
    ConvertRgbToYcFn toYc;
};

void PublishRange(RangeStateBlock& range, const StartSettings& settings, const EditFrame& frame);
// The whole edit buffer into the SnapshotBuffer, grown to the frame when it is smaller.
void TakeSnapshot(RangeStateBlock& range, int32_t& snapshotCapacity, const EditFrame& frame);
void DrawRectangleOutline(const EditFrame& frame, const RangeStateBlock& range, const ColourConversions& convert);
void DrawMaskPreview(const EditFrame& frame, const RangeStateBlock& range);
// Replaces the preview's row kernel chosen at first use (the configured level),
// for tests and benchmarks that compare the plain and fast paths.
void UseMaskPreviewKernel(KernelLevel level);

// The whole of ProcessFrame, over RangeState and the SnapshotBuffer's capacity.
void ProcessStartFrame(RangeStateBlock& range, int32_t& snapshotCapacity, const StartSettings& settings,
                       const EditFrame& frame, const ColourConversions& convert);
