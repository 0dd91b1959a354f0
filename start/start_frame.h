// The start filter's work on one frame: publish the region and the frame's size,
// then save the whole edit buffer, or draw the preview: the rectangle's outline or
// the picture weighted by the mask.
#pragma once

#include <cstdint>

#include "host/host_services.h"
#include "pair/range_state.h"
#include "start/control_values.h"
#include "start/kernels/mask_preview.h"
#include "start/range_state_writer.h"
#include "start/start_library.h"

struct EditFrame {
    PixelYc* pixels;  // maxHeight rows of maxWidth pixels
    int32_t width, height;
    int32_t maxWidth, maxHeight;
};

struct ColourConversions {
    ConvertYcToRgbFn toRgb;
    ConvertRgbToYcFn toYc;
};

// Each pixel on the outline inverted once; only pixels inside the frame are visited.
void DrawRectangleOutline(const EditFrame& frame, const RangeStateBlock& range, const ColourConversions& convert);
void DrawMaskPreview(const EditFrame& frame, const RangeStateBlock& range, MaskPreviewRowFn previewRow);

// The mode a frame publishes and draws in: check box 2 as the frame reads it, except that while a
// MaskBuffer exists the frame stays in mask mode (its words 7 and 8 are the mask's size, which the
// apply filter reads with it) until UpdateSettings releases it.
RegionMode FrameMode(const RangeStateBlock& range, const ControlValues& controls);

// The whole of ProcessFrame, over RangeState and its buffers.
void ProcessStartFrame(RangeStateWriter& range, MaskPreviewRowFn previewRow, const ControlValues& controls,
                       const EditFrame& frame, const ColourConversions& convert);
