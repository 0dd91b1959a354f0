// What UpdateSettings makes of the start filter's settings, in the order it happens:
// the tracks and check boxes read, the decision taken from plain facts, the slot's
// file read (with the one message box, the only step that can wait for the user),
// and the decision carried out after it: the held file, the mask built into the
// MaskBuffer, the mode and the check-box names that follow it.
#pragma once

#include <cstdint>

#include "host/filter_table.h"
#include "host/host_services.h"

struct StartLibraryState;

// What UpdateSettings has to do, decided before anything is done: no host, no file, no memory.
struct SettingsFacts {
    bool maskAsked;       // check box 2 is 1
    bool slotNamed;       // the current slot has a file name
    bool slotHasPath;     // the current slot has a path
    bool holding;         // a file is held
    bool heldIsSlotFile;  // its path is the slot's, byte for byte
    bool builtForSize;    // the mask was last built for the current W x H (negative sides as 0)
    bool sizeIsEmpty;     // W and H are both 0 or less
};

struct SettingsDecision {
    bool maskMode;      // mask mode stays or comes on (a load or build may still refuse it)
    bool dropHeld;      // the held file is no longer wanted
    bool loadSlotFile;  // the slot's file is to be read (and held, in mask mode)
    bool buildMask;     // the mask is due for W x H
};

SettingsDecision DecideSettings(const SettingsFacts& facts);

// The record's arrays as UpdateSettings sees them; read again after every step
// during which the host may have changed them.
struct SettingsArrays {
    const int32_t* trackValues;
    int32_t* checkValues;     // check box 2 is written 0 when mask mode cannot be kept
    const char** checkNames;  // names 0 and 2 follow the mode
};

// Everything UpdateSettings does but the redraw. messageOwner owns the message box of a
// file that is no usable BMP. False when the library ended meanwhile (an ExitFilter with no
// InitFilter after it, delivered from the message box's loop): then nothing more was done.
// ExitFilter's end: the held file dropped, both buffers released, RangeState's words 0 as at load,
// rectangle mode, and check-box names 0 and 2 back to the table's.
void ReturnToLoadedMode(StartLibraryState& state, const char** checkNames);

bool UpdateStartSettings(StartLibraryState& state, const SettingsArrays& arrays, ConvertRgbToYcFn convertRgbToYc,
                         WindowHandle messageOwner = nullptr);
