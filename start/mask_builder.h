// Mask mode: the current slot's bitmap held, decoded and scaled into the
// MaskBuffer, the check-box names following the mode. The core of UpdateSettings.
#pragma once

#include <cstdint>

#include "host/host_services.h"
#include "start/frame_snapshot.h"

class BitmapFile;

constexpr int kBitmapCheckLabelSize = 4096;  // terminator included
// Check box 2's name while mask mode is on: a copy of the slot's file name.
extern char BitmapCheckLabel[kBitmapCheckLabelSize];
// The current slot's file, null while none is held.
extern BitmapFile* HeldBitmap;

// Release, destroy and forget the held file.
void DropHeldBitmap();

// Everything UpdateSettings does but the redraw. checkValues and checkNames are the record's arrays:
// check box 2 is written 0 when mask mode cannot be kept, names 0 and 2 follow the mode.
void UpdateStartSettings(const StartSettings& settings, int32_t* checkValues, const char** checkNames,
                         ConvertRgbToYcFn convertRgbToYc);
