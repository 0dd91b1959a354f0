// The settings road's decision alone (start/start_settings.*): from the plain facts
// UpdateSettings reads, what it is to do, for each case the mode table names.
#include <gtest/gtest.h>

#include "start/start_settings.h"

namespace {
// Feeds DecideSettings one set of plain facts at a time and compares the four answers it gives:
// whether mask mode holds, whether the held file is dropped, whether the slot's file is read and
// whether the mask is built. No library state, file or host is involved, so the rows are
// independent and their order is free. The answers are not exclusive: replacing a held file by
// another path drops, loads and builds in one decision.
TEST(SettingsDecision, FollowsTheModeTable) {
    struct Case {
        const char* name;
        // Where nothing is held, the rows also set heldIsSlotFile and builtForSize to false, as
        // there is no file for them to speak of.
        SettingsFacts facts;
        SettingsDecision expected;
    };
    // Mask mode needs both the request and a slot name, while reading the file needs the request
    // and a path. The two can therefore part: an emptied name with its path left reads without
    // mask mode, and a name without a path has mask mode with nothing to read.
    const Case cases[] = {
        {"rectangle mode drops the held file",
         {.maskAsked = false, .slotNamed = true, .slotHasPath = true, .holding = true, .heldIsSlotFile = true,
          .builtForSize = true, .sizeIsEmpty = false},
         {.maskMode = false, .dropHeld = true, .loadSlotFile = false, .buildMask = false}},
        // Mask mode is refused, yet the path is read: a file that is no BMP still shows its box.
        {"an emptied name with its path left still reads the file",
         {.maskAsked = true, .slotNamed = false, .slotHasPath = true, .holding = false, .heldIsSlotFile = false,
          .builtForSize = false, .sizeIsEmpty = false},
         {.maskMode = false, .dropHeld = false, .loadSlotFile = true, .buildMask = false}},
        {"an emptied name drops another held file and reads its own",
         {.maskAsked = true, .slotNamed = false, .slotHasPath = true, .holding = true, .heldIsSlotFile = false,
          .builtForSize = true, .sizeIsEmpty = false},
         {.maskMode = false, .dropHeld = true, .loadSlotFile = true, .buildMask = false}},
        {"an emptied name over the held file reads nothing and drops it",
         {.maskAsked = true, .slotNamed = false, .slotHasPath = true, .holding = true, .heldIsSlotFile = true,
          .builtForSize = true, .sizeIsEmpty = false},
         {.maskMode = false, .dropHeld = true, .loadSlotFile = false, .buildMask = false}},
        {"an empty slot reads nothing",
         {.maskAsked = true, .slotNamed = false, .slotHasPath = false, .holding = false, .heldIsSlotFile = false,
          .builtForSize = false, .sizeIsEmpty = false},
         {.maskMode = false, .dropHeld = false, .loadSlotFile = false, .buildMask = false}},
        {"a new file is loaded and built",
         {.maskAsked = true, .slotNamed = true, .slotHasPath = true, .holding = false, .heldIsSlotFile = false,
          .builtForSize = false, .sizeIsEmpty = false},
         {.maskMode = true, .dropHeld = false, .loadSlotFile = true, .buildMask = true}},
        {"a new file at 0 x 0 is not built",
         {.maskAsked = true, .slotNamed = true, .slotHasPath = true, .holding = false, .heldIsSlotFile = false,
          .builtForSize = false, .sizeIsEmpty = true},
         {.maskMode = true, .dropHeld = false, .loadSlotFile = true, .buildMask = false}},
        {"another path replaces the held file",
         {.maskAsked = true, .slotNamed = true, .slotHasPath = true, .holding = true, .heldIsSlotFile = false,
          .builtForSize = true, .sizeIsEmpty = false},
         {.maskMode = true, .dropHeld = true, .loadSlotFile = true, .buildMask = true}},
        {"the same file at its size does nothing",
         {.maskAsked = true, .slotNamed = true, .slotHasPath = true, .holding = true, .heldIsSlotFile = true,
          .builtForSize = true, .sizeIsEmpty = false},
         {.maskMode = true, .dropHeld = false, .loadSlotFile = false, .buildMask = false}},
        {"the same file at a new size is rebuilt",
         {.maskAsked = true, .slotNamed = true, .slotHasPath = true, .holding = true, .heldIsSlotFile = true,
          .builtForSize = false, .sizeIsEmpty = false},
         {.maskMode = true, .dropHeld = false, .loadSlotFile = false, .buildMask = true}},
        {"a name without a path drops and loads nothing",
         {.maskAsked = true, .slotNamed = true, .slotHasPath = false, .holding = true, .heldIsSlotFile = false,
          .builtForSize = false, .sizeIsEmpty = false},
         {.maskMode = true, .dropHeld = true, .loadSlotFile = false, .buildMask = false}},
    };
    for (const Case& c : cases) {
        const SettingsDecision d = DecideSettings(c.facts);
        // The name alone decides once the mask is asked for: the last row keeps mask mode although
        // its slot has no path.
        EXPECT_EQ(d.maskMode, c.expected.maskMode) << c.name;
        // A held file goes when mask mode is off or when it is not the slot's file; with nothing
        // held this stays false, even in rectangle mode.
        EXPECT_EQ(d.dropHeld, c.expected.dropHeld) << c.name;
        // The file already held is not read again, even in the row that drops it because the name
        // was emptied.
        EXPECT_EQ(d.loadSlotFile, c.expected.loadSlotFile) << c.name;
        // A file about to be loaded is built even if builtForSize is true, since that fact
        // describes the file being replaced. A kept file is built only at a new size, and an empty
        // size rules building out.
        EXPECT_EQ(d.buildMask, c.expected.buildMask) << c.name;
    }
}
}  // namespace
