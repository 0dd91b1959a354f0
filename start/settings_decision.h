// What UpdateSettings has to do, decided from plain facts before anything is
// done: no host, no file, no memory. The mask builder carries the decision out.
#pragma once

struct SettingsFacts {
    bool maskAsked;      // check box 2 is 1
    bool slotNamed;      // the current slot has a file name
    bool slotHasPath;    // ... and a path
    bool holding;        // a file is held
    bool heldIsSlotFile;  // its path is the slot's, byte for byte
    bool builtForSize;   // the mask was last built for the current W x H
    bool sizeIsEmpty;    // W and H are both 0
};

struct SettingsDecision {
    bool maskMode;      // mask mode stays or comes on (a load or build may still refuse it)
    bool dropHeld;      // the held file is no longer wanted
    bool loadSlotFile;  // the slot's file is to be read and held
    bool buildMask;     // the mask is due for W x H
};

SettingsDecision DecideSettings(const SettingsFacts& facts);
