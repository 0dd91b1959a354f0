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

// The whole of ProcessFrame, in the mode the settings road set, over RangeState and its buffers.
void ProcessStartFrame(RangeStateWriter& range, RegionMode mode, MaskPreviewRowFn previewRow,
                       const ControlValues& controls, const EditFrame& frame, const ColourConversions& convert);
