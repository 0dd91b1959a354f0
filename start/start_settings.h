// The start filter's settings and what UpdateSettings makes of them, in the order
// it happens: the tracks and check boxes read, the decision taken from plain facts,
// the slot's file read (the one step that can wait in a message box), and the
// decision carried out after it: the held file, the mask built into the
// MaskBuffer, the switch between rectangle and mask mode with the check-box names.
#pragma once

#include <cstdint>

#include "host/filter_table.h"
#include "host/host_services.h"

struct StartLibraryState;

struct StartSettings {
    int32_t x, y, width, height, slot;  // tracks 0 to 4
    int32_t keepInside;                 // check box 0
    int32_t preview;                    // check box 1
    int32_t maskMode;                   // check box 2
};

StartSettings ReadStartSettings(const FilterTable& record);
// The same from the host's arrays of track and check values.
StartSettings ReadStartSettings(const int32_t* trackValues, const int32_t* checkValues);

// What UpdateSettings has to do, decided before anything is done: no host, no file, no memory.
struct SettingsFacts {
    bool maskAsked;       // check box 2 is 1
    bool slotNamed;       // the current slot has a file name
    bool slotHasPath;     // the current slot has a path
    bool holding;         // a file is held
    bool heldIsSlotFile;  // its path is the slot's, byte for byte
    bool builtForSize;    // the mask was last built for the current W x H
    bool sizeIsEmpty;     // W and H are both 0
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
// file that cannot be used. False when ExitFilter ran meanwhile: then nothing was done.
bool UpdateStartSettings(StartLibraryState& state, const SettingsArrays& arrays, ConvertRgbToYcFn convertRgbToYc,
                         WindowHandle messageOwner = nullptr);
