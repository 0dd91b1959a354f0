/*
 * Describes what may happen while the start filter is inside a modal message box or file dialog,
 * and what must hold afterwards. NestedCallCases lists single host calls to make inside the box,
 * with the outcome each expects; NestedLoopCases holds whole scenarios that exit or restart the
 * filter from within a loop. The scenarios drive everything through the runner's NestedLoopChain,
 * whose optional hooks are tested before use. Each ends with an ordinary round, to show that the
 * filter still works.
 */
#include "tests/support/nested_calls.h"

#include <gtest/gtest.h>

#include "pair/start_controls.h"
#include "start/start_texts.h"
#include "testhost/emulator/file_names.h"
#include "tests/support/mask_model.h"

using namespace start_controls;
using nested_calls::kGoodSlot;

// Black is index 0 and white index 1, so the top row is white, black, white and the second its
// reverse. At 3 x 2 the picture shows a mix-up of rows or columns in the scaled mask.
BmpPicture nested_calls::GoodPicture() { return Picture(1, 3, {{1, 0, 1}, {0, 1, 0}}, {0x000000, 0xFFFFFF}); }

const std::vector<NestedCallCase>& NestedCallCases() {
    // The expectations follow the slot: a new width leaves the slot as it was and expects another
    // box, while a change to the good slot expects none and the check still set.
    static const std::vector<NestedCallCase> cases = {
        {.name = "WidthChanged",
         .during = [](Host& host, HostedFilter* start) { host.SetTrack(start, kTrackWidth, 4); },
         .showsAnotherBox = true,
         .checkAfter = 0},
        {.name = "SlotChangedToAGoodFile",
         .during = [](Host& host, HostedFilter* start) { host.SetTrack(start, kTrackSlot, kGoodSlot); },
         .showsAnotherBox = false,
         .checkAfter = 1},
        {.name = "BitmapUnticked",
         .during = [](Host& host, HostedFilter* start) { host.SetCheck(start, kCheckBitmap, 0); },
         .showsAnotherBox = false,
         .checkAfter = 0},
        {.name = "GoodSlotThenItsWidth",
         .during =
             [](Host& host, HostedFilter* start) {
                 // The slot goes first, so that the width change already meets the good file.
                 host.SetTrack(start, kTrackSlot, kGoodSlot);
                 host.SetTrack(start, kTrackWidth, 3);
             },
         .showsAnotherBox = false,
         .checkAfter = 1},
        {.name = "FrameThroughThePair",
         .during =
             [](Host& host, HostedFilter*) {
                 // A 9 x 6 frame in rows of 10 pixels, so that the stride differs from the width.
                 HostFrame frame(9, 6, 10, 6);
                 host.RunChain(frame);
             },
         .showsAnotherBox = false,
         .checkAfter = 0},
    };
    return cases;
}

// Checks that texts, edges and mask all belong to the same mode, chosen by the bitmap check's
// present value. picture and name are read only in mask mode, so a caller expecting the rectangle
// may pass null and an empty name.
void ExpectWholeMode(const HostedFilter& start, const RangeStateBlock& range, const BmpPicture* picture,
                     const std::string& name, const char* why) {
    const int32_t* track = start.trackValues.data();
    const char* const* names = start.record.checkNames;
    if (start.checkValues[kCheckBitmap] == 0) {
        EXPECT_STREQ(names[kCheckInsideOnly], start_texts::kCheckInsideOnly) << why;
        EXPECT_STREQ(names[kCheckBitmap], start_texts::kCheckBitmap) << why;
        EXPECT_EQ(range.mask, nullptr) << why;
        // In rectangle mode the edges include the position: X 1 and width 3 give right 4.
        EXPECT_EQ(range.right, track[kTrackX] + track[kTrackWidth]) << why;
        EXPECT_EQ(range.bottom, track[kTrackY] + track[kTrackHeight]) << why;
        return;
    }
    ASSERT_NE(picture, nullptr) << why << ": mask mode on slot " << track[kTrackSlot];
    EXPECT_STREQ(names[kCheckBitmap], name.c_str()) << why;
    EXPECT_STREQ(names[kCheckInsideOnly], start_texts::kCheckWhiteOnly) << why;
    // In mask mode the edges are the size alone, without X and Y. These are ASSERTs because the
    // loop below reads as many mask pixels as right x bottom gives.
    ASSERT_EQ(range.right, track[kTrackWidth]) << why;
    ASSERT_EQ(range.bottom, track[kTrackHeight]) << why;
    ASSERT_NE(range.mask, nullptr) << why;
    const std::vector<PixelYc> expected = ModelScaledMask(
        ModelDecodedPicture(*picture), picture->width, int32_t(picture->rows.size()), range.right, range.bottom);
    // Only Y is compared, and the first wrong pixel ends the check, so a bad mask gives one
    // message and not hundreds.
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(range.mask[i].y, expected[i].y) << why << ": mask pixel " << i;
}

namespace {
void ExpectHealthy(NestedLoopChain& chain, const char* why) {
    if (chain.heapsValid) {
        EXPECT_TRUE(chain.heapsValid()) << why;
    }
}

// ExitFilter inside the box: nothing left, no redraw, and a start again works as usual.
void ExitInsideTheBox(NestedLoopChain& chain) {
    HostedFilter* start = chain.start;
    // Read before the box opens, so that a redraw by the outer call, once the box has closed, is
    // counted too.
    const int redraws = start->redrawCount;
    // The exit is called straight through the record, while the call that opened the box is still
    // waiting underneath it.
    chain.insideTheBox([&] { start->record.exitFilter(&start->record); });
    EXPECT_EQ(start->redrawCount, redraws) << "nothing to redraw after the exit";
    ExpectHealthy(chain, "after the exit");
    // The block must still be found after the exit; only the buffers it points to are gone.
    const RangeStateBlock* range = chain.range();
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->snapshot, nullptr);
    EXPECT_EQ(range->mask, nullptr);
    if (chain.expectNothingHeld) chain.expectNothingHeld("after the exit");
    chain.host->InitFilter(start);
    chain.ordinaryRound("after a new start");
}

// Settings, a frame and a second click while the dialog is up: the pick goes to the slot current
// when it closes, and the click opens nothing; ExitFilter while it is up: the panel goes, and the
// pick, too late to be saved, is dropped.
void CallsInsideTheDialog(NestedLoopChain& chain) {
    Host& host = *chain.host;
    HostedFilter* start = chain.start;
    // Slot 5 is current when the dialog opens and slot 7 when it closes, so the label must read 7
    // and the picked name.
    host.SetTrack(start, kTrackSlot, 5);
    const std::string picked = FileNameOf(chain.goodPath);
    bool ran = false;
    chain.insideTheDialog(
        [&] {
            ran = true;
            host.SetTrack(start, kTrackSlot, 7);
            HostFrame frame(9, 6, 10, 6);
            host.RunChain(frame);
            // The second click comes while the first dialog is still open; the count of dialogs
            // below must stay at 1.
            chain.pressButton();
        },
        chain.goodPath);
    EXPECT_TRUE(ran);
    if (chain.dialogsOpened) {
        EXPECT_EQ(chain.dialogsOpened(), 1u);
    }
    EXPECT_EQ(chain.label(), "7:" + picked) << "the pick goes to the slot current when the dialog closes";
    ExpectHealthy(chain, "after the dialog");

    // A second dialog, this time with the exit inside it. Its pick is another path, so slot 7
    // still holding the first name shows that the late one was dropped.
    chain.insideTheDialog([&] { start->record.exitFilter(&start->record); }, chain.latePath);
    EXPECT_FALSE(chain.panelExists());
    std::string saved;
    ASSERT_TRUE(start->store->Load("BmpFileName7", &saved));
    EXPECT_EQ(saved, picked);
    // Load must succeed for slot 5 as well: an unused slot is expected in the store as an empty
    // text, not as a missing key.
    ASSERT_TRUE(start->store->Load("BmpFileName5", &saved));
    EXPECT_EQ(saved, "") << "slot 5 was current only when the dialog opened";
    ExpectHealthy(chain, "after the exit");
    host.InitFilter(start);
    chain.ordinaryRound("after a new start");
}

// ExitFilter and InitFilter delivered inside the modal loops, in either order.
void Restart(NestedLoopChain& chain, bool exitFirst) {
    // The order decides the state left behind: exit then init leaves the filter running, init then
    // exit leaves it ended. Callers base their expectations on exitFirst for that reason.
    HostedFilter* start = chain.start;
    if (exitFirst) {
        start->record.exitFilter(&start->record);
        chain.host->InitFilter(start);
    } else {
        chain.host->InitFilter(start);
        start->record.exitFilter(&start->record);
    }
}

// A library running again when the dialog closes takes the pick into the slot CurrentSlot names
// then, shown in its new panel; one that ended drops it, and nothing is saved.
void RestartInsideTheDialog(NestedLoopChain& chain, bool exitFirst) {
    Host& host = *chain.host;
    HostedFilter* start = chain.start;
    const std::string picked = FileNameOf(chain.goodPath);
    host.SetTrack(start, kTrackSlot, 5);
    bool ran = false;
    chain.insideTheDialog(
        [&] {
            ran = true;
            Restart(chain, exitFirst);
            // Slot 6 differs from the slot at opening, so the pick's place shows which of the two
            // was used. The slot is moved only when the filter is running again.
            if (exitFirst) host.SetTrack(start, kTrackSlot, 6);
        },
        chain.goodPath);
    EXPECT_TRUE(ran);
    ExpectHealthy(chain, "after the dialog");
    std::string saved5, saved6;
    if (exitFirst) {
        ASSERT_TRUE(chain.panelExists()) << "the panel of the library running now";
        EXPECT_EQ(chain.label(), "6:" + picked) << "the slot CurrentSlot names once the dialog is closed";
        // The store is read after an exit in both orders: here the filter still runs and has to be
        // ended first, while in the other order Restart has already done so.
        start->record.exitFilter(&start->record);
        ASSERT_TRUE(start->store->Load("BmpFileName6", &saved6));
        EXPECT_EQ(saved6, picked);
    } else {
        EXPECT_FALSE(chain.panelExists()) << "the library ended, its panel with it";
        ASSERT_TRUE(start->store->Load("BmpFileName6", &saved6));
        EXPECT_EQ(saved6, "") << "the pick came too late to be saved";
    }
    ASSERT_TRUE(start->store->Load("BmpFileName5", &saved5));
    EXPECT_EQ(saved5, "") << "slot 5 was current only when the dialog opened";
    host.InitFilter(start);
    chain.ordinaryRound("after a new start");
}

// Over a mask held from the good slot. A library running again when the box closes goes on: the
// refused file leaves it in rectangle mode, and the window is redrawn to show that. One that ended
// does nothing more.
void RestartInsideTheBox(NestedLoopChain& chain, bool exitFirst) {
    Host& host = *chain.host;
    HostedFilter* start = chain.start;
    // The slot is set before the check, so that ticking it finds the good file and a mask is
    // built.
    host.SetTrack(start, kTrackSlot, kGoodSlot, false);
    host.SetCheck(start, kCheckBitmap, 1);
    // Without a mask held at this point, the null mask expected after the box would prove nothing.
    ASSERT_NE(chain.range()->mask, nullptr) << "a mask from the good slot";
    // Taken after the set-up, so that only redraws from the box onwards count.
    const int redraws = start->redrawCount;
    chain.insideTheBox([&] { Restart(chain, exitFirst); });
    ExpectHealthy(chain, "after the box");
    const RangeStateBlock* range = chain.range();
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->snapshot, nullptr);
    EXPECT_EQ(range->mask, nullptr);
    if (chain.inRectangleMode) {
        EXPECT_TRUE(chain.inRectangleMode());
    }
    if (chain.expectNothingHeld) chain.expectNothingHeld("after the box");
    if (exitFirst) {
        EXPECT_EQ(start->redrawCount, redraws + 1) << "the window shows the mode";
        EXPECT_EQ(start->checkValues[kCheckBitmap], 0);
        // Null and an empty name will do because rectangle mode is expected; were the check still
        // set, ExpectWholeMode would fail on the null picture before using it.
        ExpectWholeMode(*start, *range, nullptr, "", "the refused file's rectangle");
    } else {
        EXPECT_EQ(start->redrawCount, redraws) << "nothing to redraw after the exit";
        // Needed only in this order, where the filter has ended; after exit then init it is
        // already running for the round below.
        host.InitFilter(start);
    }
    chain.ordinaryRound("the round after");
}
}  // namespace

const std::vector<NestedLoopCase>& NestedLoopCases() {
    // A case's function takes the chain alone, so small lambdas fix exitFirst and each restart
    // scenario is listed once for either order.
    static const std::vector<NestedLoopCase> cases = {
        {"AnExitInsideTheMessageBoxEndsTheOuterCallWithNothingLeft", ExitInsideTheBox},
        {"TheFileDialogOutlivesNestedCallsASecondClickAndExit", CallsInsideTheDialog},
        {"ARestartInsideTheFileDialogExitThenInit", [](NestedLoopChain& c) { RestartInsideTheDialog(c, true); }},
        {"ARestartInsideTheFileDialogInitThenExit", [](NestedLoopChain& c) { RestartInsideTheDialog(c, false); }},
        {"ARestartInsideTheMessageBoxExitThenInit", [](NestedLoopChain& c) { RestartInsideTheBox(c, true); }},
        {"ARestartInsideTheMessageBoxInitThenExit", [](NestedLoopChain& c) { RestartInsideTheBox(c, false); }},
    };
    return cases;
}
