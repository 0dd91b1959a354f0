#include "start/mask_builder.h"

#include <utility>

#include "start/bitmap/pixel_decoder.h"
#include "start/start_library.h"

void Hold(StartLibraryState& state, LoadedBitmap&& loaded) {
    state.HeldBitmap = std::move(loaded.file);
    state.HeldLayout = loaded.layout;
    state.MaskBuiltFor = BuiltMaskSize{};
}

bool BuildMask(StartLibraryState& state, const ControlValues& settings, ConvertRgbToYcFn convertRgbToYc) {
    PixelYc* mask = state.Range.ReserveMaskFor(RegionTracks{settings.x, settings.y, settings.width, settings.height});
    if (!mask) return false;
    if (!RenderMask(state.HeldBitmap->Bytes(), state.HeldLayout, mask, settings.width, settings.height,
                    convertRgbToYc))
        return false;
    state.MaskBuiltFor = BuiltMaskSize{settings.width, settings.height};
    return true;
}
