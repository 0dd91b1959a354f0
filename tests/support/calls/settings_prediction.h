// What UpdateSettings must make of the start filter, told from what the host and a user
// can see: the check boxes and their names, the message box, the block the apply filter
// reads (words 7 and 8, the MaskBuffer's address) and the memory the library holds.
// The model keeps its own record of what it expects held and what the mask was built
// for; it reads none of the library's own fields.
//
// Three behaviours the settings road's table does not decide are each written once, so
// that a change to one is one change here: NegativeSides, AfterExitFilter, RegionOfFrame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pair/range_state.h"
#include "start/control_values.h"
#include "tests/support/calls/file_pool.h"

// What the model expects the start filter to hold between calls.
struct HeldRecord {
    bool maskMode = false;  // the mode the last UpdateSettings left
    std::string heldPath;   // the file expected held; empty: none
    size_t heldSize = 0;    // its length as it was read
    // The size the mask was last built for (a new file counts as built for 0 x 0): words 7
    // and 8 while a file is held in mask mode.
    int32_t builtWidth = 0, builtHeight = 0;
};

// ---- the three behaviours ----

// A side past the tracks' lower bound gives what 0 gives: the build counts no pixel, and the
// size the settings road compares with the last build, and publishes as words 7 and 8, is 0.
struct NegativeSides {
    static int64_t MaskPixels(int32_t width, int32_t height);
    static int32_t AsDecided(int32_t side) { return side < 0 ? 0 : side; }
};

// ExitFilter returns the library to its state at load: nothing held, rectangle mode.
HeldRecord AfterExitFilter(const HeldRecord& record);

// What a start filter's frame publishes and draws: the rectangle (words 5 to 8 and its outline),
// the mask's corner (words 5 and 6, and the mask's preview), or no region word and nothing drawn.
enum class FrameRegion { Rectangle, MaskCorner, NoRegionWord };
// From what the frame finds: the corner while a MaskBuffer exists; else check box 2 as the frame
// reads it, on giving no region word, off the rectangle. The mode UpdateSettings left plays no part.
FrameRegion RegionOfFrame(bool maskBufferExists, int32_t checkBitmap);

// ---- the settings road ----

// What UpdateSettings reads, as the model knows it.
struct SettingsInput {
    ControlValues controls;
    std::string name, path;     // the current slot's
    FileKind kind;              // of the file at path
    size_t fileSize;            // its length, while usable
    const PixelYc* maskBefore;  // word 10 before the call: the MaskBuffer, or none
    int32_t rightBefore, bottomBefore;  // words 7 and 8 before the call
};

// What UpdateSettings leaves when nothing runs nested inside it and all memory is given.
struct SettingsOutcome {
    HeldRecord record;      // the mode, the held file and the size built for
    bool built = false;     // a mask of W x H built: a MaskBuffer under words 7 and 8 of W and H
    bool unchanged = false; // the MaskBuffer and words 7 and 8 stay as they were
    bool box = false;       // the message box of a file that is no usable BMP
    std::string why;        // the slot and its file, for a report
};
SettingsOutcome PredictSettings(const HeldRecord& before, const SettingsInput& input);

// What the host and a user see once UpdateSettings returned.
struct SettingsSeen {
    bool maskMode;          // check boxes 0 and 2 under mask mode's names, check box 2 ticked
    const PixelYc* mask;    // word 10
    int32_t right, bottom;  // words 7 and 8
    int boxes;              // message boxes shown
    size_t heldBlocks, heldBytes;  // temporary memory the library holds between calls
};
// Empty when seen is what the outcome promised, else what differs.
std::string OutcomeDifference(const SettingsOutcome& outcome, const SettingsInput& input, const SettingsSeen& seen);

// The record after an UpdateSettings whose outcome was not foretold (calls ran nested inside it,
// or memory was refused), from what it left: mask mode holds the current slot's file, if it has a
// path, built for words 7 x 8; rectangle mode holds nothing.
HeldRecord RecordFromSeen(const SettingsSeen& seen, const std::string& slotPath);
