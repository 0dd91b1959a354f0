// The mask builder: from the held file and the control values to the MaskBuffer, through
// RangeState's owner. What to hold and when to build, UpdateSettings decides
// (start_settings.cpp); this carries a load and a build out.
#pragma once

#include "host/host_services.h"
#include "start/bitmap/bitmap_file.h"
#include "start/control_values.h"

#include "start/start_library.h"

// The mask's size for the tracks: W x H, a negative side (which only values past the tracks'
// bounds give) counting as 0 everywhere, so that it gives what 0 gives whatever came before.
BuiltMaskSize MaskSizeFor(const ControlValues& settings);

// The loaded file becomes the held one, counting as built for 0 x 0.
void Hold(StartLibraryState& state, LoadedBitmap&& loaded);

// The held file's whole picture scaled into a MaskBuffer of MaskSizeFor(settings) placed at X, Y,
// and that size remembered as what the mask was built for. False when mask mode has to end: no memory for the
// MaskBuffer or the working rows, or no pixel to hold while no MaskBuffer exists.
bool BuildMask(StartLibraryState& state, const ControlValues& settings, ConvertRgbToYcFn convertRgbToYc);
