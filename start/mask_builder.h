// UpdateSettings' core: the current slot's bitmap held, decoded and scaled into
// the MaskBuffer, the check-box names following the mode. What to do is decided
// first (settings_decision.h); reading the file is the one step that can wait in a
// message box, and nothing of the decision is carried out before it has returned.
#pragma once

#include <cstdint>

#include "host/host_services.h"
#include "start/frame_snapshot.h"

struct StartLibraryState;

// The record's arrays as UpdateSettings sees them; read again after every step
// during which the host may have changed them.
struct SettingsArrays {
    const int32_t* trackValues;
    int32_t* checkValues;  // check box 2 is written 0 when mask mode cannot be kept
    const char** checkNames;  // names 0 and 2 follow the mode
};

// Everything UpdateSettings does but the redraw. messageOwner owns the message box of a
// file that cannot be used. False when ExitFilter ran meanwhile: then nothing was done.
bool UpdateStartSettings(StartLibraryState& state, const SettingsArrays& arrays, ConvertRgbToYcFn convertRgbToYc,
                         WindowHandle messageOwner = nullptr);
