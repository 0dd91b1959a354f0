/*
 * Keeps the loaded bitmap and renders it into the mask buffer, with MaskBuiltFor recording the
 * size of the last successful build.
 */
#include "start/mask_builder.h"

#include <algorithm>
#include <utility>

#include "start/bitmap/mask_render.h"
#include "start/start_library.h"

// Tracks of -5 x 20 give 0 x 20.
BuiltMaskSize MaskSizeFor(const ControlValues& settings) {
    return BuiltMaskSize{std::max(settings.width, 0), std::max(settings.height, 0)};
}

void Hold(StartLibraryState& state, LoadedBitmap&& loaded) {
    state.HeldBitmap = std::move(loaded.file);
    state.HeldLayout = loaded.layout;
    // The previous size described a mask made from the replaced file.
    state.MaskBuiltFor = BuiltMaskSize{};
}

bool BuildMask(StartLibraryState& state, const ControlValues& settings, ConvertRgbToYcFn convertRgbToYc) {
    const BuiltMaskSize size = MaskSizeFor(settings);
    PixelYc* mask = state.Range.ReserveMaskFor(RegionTracks{settings.x, settings.y, size.width, size.height});
    if (!mask) return false;
    // Hold must have run before, as HeldBitmap is dereferenced here.
    if (!RenderMask(state.HeldBitmap->Bytes(), state.HeldLayout, mask, size.width, size.height, convertRgbToYc))
        return false;
    state.MaskBuiltFor = size;
    return true;
}
