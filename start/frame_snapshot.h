// The start filter's work on one frame: publish the region, then save the
// whole edit buffer or draw the preview.
#pragma once

#include <cstdint>

#include "host/host_services.h"
#include "pair/range_state.h"
#include "simd/kernel_level.h"
#include "start/start_settings.h"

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
