// Host callbacks delivered from inside the start filter's modal loops: the message
// box of a file that cannot be used and the file dialog. Whatever runs nested, the
// outer call must leave the filter wholly in rectangle mode or wholly in mask mode
// with the current slot's picture, and nothing of it may outlive a nested ExitFilter.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "pair/start_controls.h"
#include "start/bitmap/bitmap_file.h"
#include "start/start_settings.h"
#include "start/start_texts.h"
#include "testhost/emulator/colour_conversion.h"
#include "tests/support/chain_cases.h"
#include "tests/support/nested_calls.h"
#include "tests/support/range_model.h"
#include "tests/support/start_filter_fixture.h"

namespace {
using namespace start_controls;
using nested_calls::kBadSlot;
using nested_calls::kGoodSlot;
constexpr int32_t kOtherSlot = 3;
constexpr int32_t kX = 2, kY = 1, kWidth = 6, kHeight = 4;

class NestedCallsTest : public StartFilterFixture {
protected:
    void SetUp() override {
        StartFilterFixture::SetUp();
        host->InitFilter(start);
        good = nested_calls::GoodPicture();
        other = Picture(8, 2, {{0, 1}, {1, 1}}, {0x404040, 0xC0C0C0});
        SetSlot(kBadSlot, "bad.bmp", WriteFile("bad.bmp", {'n', 'o', 't', ' ', 'a', ' ', 'B', 'M', 'P'}));
        SetSlot(kGoodSlot, "good.bmp", WriteBmp("good.bmp", good));
        SetSlot(kOtherSlot, "other.bmp", WriteBmp("other.bmp", other));
        SetRegion(*host, start, kX, kY, kWidth, kHeight, false);
    }
    // Mask mode on the bad slot: the box comes up and `during` runs inside it.
    void TickMaskOnBadSlot(std::function<void()> during) {
        host->SetTrack(start, kTrackSlot, kBadSlot, false);
        native_system::WhileNextMessageShown(std::move(during));
        host->SetCheck(start, kCheckBitmap, 1);
    }
    int32_t Track(int index) const { return start->trackValues[size_t(index)]; }

    // Rectangle mode as a whole, or mask mode with the slot's picture at words 7 x 8, held from its path.
    void ExpectWhole(const char* why) const {
        const int32_t slot = Track(kTrackSlot);
        const BmpPicture* picture = slot == kGoodSlot ? &good : slot == kOtherSlot ? &other : nullptr;
        ExpectWholeMode(*start, StartLibrary.Range.Block(), picture, SlotName(StartLibrary.BitmapSlots, slot), why);
        if (Check(kCheckBitmap) == 0) {
            EXPECT_EQ(StartLibrary.HeldBitmap.get(), nullptr) << why;
            return;
        }
        ASSERT_NE(StartLibrary.HeldBitmap.get(), nullptr) << why;
        EXPECT_EQ(StartLibrary.HeldBitmap->path, SlotPath(StartLibrary.BitmapSlots, slot)) << why;
    }

    BmpPicture good, other;
};

class NestedInMessageBox : public NestedCallsTest, public ::testing::WithParamInterface<NestedCallCase> {};

TEST_P(NestedInMessageBox, LeavesTheFilterWhole) {
    const NestedCallCase& c = GetParam();
    bool ran = false;
    TickMaskOnBadSlot([&] {
        ran = true;
        c.during(*host, start);
    });
    ASSERT_TRUE(ran);
    EXPECT_EQ(native_system::MessagesShown()[0].owner, SettingsWindow()) << "the box is the settings window's";
    EXPECT_EQ(native_system::MessagesShown().size(), c.showsAnotherBox ? 2u : 1u);
    EXPECT_EQ(Check(kCheckBitmap), c.checkAfter);
    ExpectWhole(c.name);
    // An ordinary round afterwards: mask mode on the good slot.
    host->SetTrack(start, kTrackSlot, kGoodSlot, false);
    host->SetCheck(start, kCheckBitmap, 1);
    EXPECT_EQ(Check(kCheckBitmap), 1);
    ExpectWhole("the round after");
}

INSTANTIATE_TEST_SUITE_P(Calls, NestedInMessageBox, ::testing::ValuesIn(NestedCallCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NestedCallsTest, AFrameDuringTheBoxSeesTheMaskAsItWasBuilt) {
    host->SetTrack(start, kTrackSlot, kGoodSlot, false);
    host->SetCheck(start, kCheckBitmap, 1);
    ExpectWhole("good slot");
    PixelYc* mask = StartLibrary.Range.Block().mask;
    // The user moves to the bad slot: while its box is up a frame sees the good mask, whole. The
    // good file itself was dropped before the bad one was read, so the two were never both held.
    host->SetTrack(start, kTrackSlot, kBadSlot, false);
    bool sawWholeMask = false, heldDropped = false;
    native_system::WhileNextMessageShown([&] {
        HostFrame frame(10, 6, 10, 6);
        host->ProcessFrame(start, frame);
        sawWholeMask = StartLibrary.Range.Block().mask == mask && StartLibrary.Range.Block().right == kWidth &&
                       StartLibrary.Range.Block().bottom == kHeight;
        heldDropped = StartLibrary.HeldBitmap == nullptr;
    });
    host->UpdateSettings(start);
    EXPECT_TRUE(sawWholeMask);
    EXPECT_TRUE(heldDropped);
    EXPECT_EQ(Check(kCheckBitmap), 0);
    ExpectWhole("bad slot refused");
}

TEST_F(NestedCallsTest, AnExitDuringTheBoxEndsTheOuterCallWithNothingLeft) {
    const int redraws = start->redrawCount;
    TickMaskOnBadSlot([&] { host->ExitAll(); });
    EXPECT_EQ(start->redrawCount, redraws) << "nothing to redraw after the exit";
    EXPECT_EQ(StartLibrary.HeldBitmap.get(), nullptr);
    EXPECT_EQ(StartLibrary.Range.Block().mask, nullptr);
    EXPECT_EQ(StartLibrary.Range.Block().snapshot, nullptr);
    EXPECT_EQ(native_system::LiveBlocks(kNativeTemporaryMemory), 0u);
    EXPECT_EQ(native_system::LiveBlocks(kNativeSharedMemory), 0u);
    // Started again, the filter works as usual.
    host->InitFilter(start);
    SetSlot(kGoodSlot, "good.bmp", folder + "/good.bmp");
    host->SetTrack(start, kTrackSlot, kGoodSlot, false);
    host->SetCheck(start, kCheckBitmap, 1);
    ExpectWhole("after a new start");
}

TEST_F(NestedCallsTest, ABoxInsideABoxIsDecidedByTheNewestSettings) {
    // Inside the first box the width changes, which loads the bad file again: inside that
    // second box the user picks the other slot.
    TickMaskOnBadSlot([&] {
        native_system::WhileNextMessageShown([&] { host->SetTrack(start, kTrackSlot, kOtherSlot); });
        host->SetTrack(start, kTrackWidth, 5);
    });
    EXPECT_EQ(native_system::MessagesShown().size(), 2u);
    EXPECT_EQ(Check(kCheckBitmap), 1);
    EXPECT_EQ(Track(kTrackSlot), kOtherSlot);
    ExpectWhole("other slot from the innermost call");
}

TEST_F(NestedCallsTest, TheFileDialogOutlivesNestedCallsSecondClicksAndExit) {
    // UpdateSettings and a frame while the dialog is open: the pick goes to the slot current when it closes,
    // and a second click on the button opens nothing.
    host->SetTrack(start, kTrackSlot, 5);
    native_system::QueueFileDialogAnswer({true, "picked.bmp", folder + "/picked.bmp"});
    native_system::WhileNextFileDialogOpen([&] {
        host->SetTrack(start, kTrackSlot, 7);
        HostFrame frame(4, 4, 4, 4);
        host->ProcessFrame(start, frame);
        PressSelectButton();
    });
    PressSelectButton();
    EXPECT_EQ(native_system::FileDialogCalls().size(), 1u);
    EXPECT_EQ(StartLibrary.BitmapSlots.fileNames[7], "picked.bmp");
    EXPECT_TRUE(StartLibrary.BitmapSlots.fileNames[5].empty());
    EXPECT_EQ(Label(), "7:picked.bmp");

    // ExitFilter while the dialog is open: the panel is gone and the pick, too late to be saved, is dropped.
    native_system::QueueFileDialogAnswer({true, "late.bmp", folder + "/late.bmp"});
    native_system::WhileNextFileDialogOpen([&] { host->ExitAll(); });
    PressSelectButton();
    EXPECT_EQ(StartLibrary.FileSelectPanel, nullptr);
    EXPECT_EQ(StartLibrary.BitmapSlots.fileNames[7], "picked.bmp");
    std::string saved;
    ASSERT_TRUE(start->store->Load("BmpFileName7", &saved));
    EXPECT_EQ(saved, "picked.bmp");
}

// ExitFilter and InitFilter delivered inside the modal loops, in both orders. A library running
// again when the loop returns goes on: the pick goes to the slot CurrentSlot names then and the
// new panel shows it; after the box the refused file brings the rectangle back and the window is
// redrawn to show it. A library that ended gives the pick up, and the outer call does no more.
TEST_F(NestedCallsTest, ARestartInsideTheModalLoopsIsFollowedByWhatTheLibraryIsThen) {
    for (bool exitFirst : {true, false}) {
        const char* order = exitFirst ? "ExitFilter, InitFilter" : "InitFilter, ExitFilter";
        TearDown();
        SetUp();
        host->SetTrack(start, kTrackSlot, 5);
        native_system::QueueFileDialogAnswer({true, "picked.bmp", folder + "/picked.bmp"});
        native_system::WhileNextFileDialogOpen([&] {
            if (exitFirst) {
                host->ExitAll();
                host->InitFilter(start);
                host->SetTrack(start, kTrackSlot, 6);
            } else {
                host->InitFilter(start);
                host->ExitAll();
            }
        });
        PressSelectButton();
        if (exitFirst) {
            EXPECT_EQ(StartLibrary.BitmapSlots.fileNames[6], "picked.bmp") << order;
            EXPECT_TRUE(StartLibrary.BitmapSlots.fileNames[5].empty()) << order;
            ASSERT_NE(Panel(), nullptr) << order;
            EXPECT_EQ(Label(), "6:picked.bmp") << order << ": the panel of the library running now";
            host->ExitAll();
            std::string saved;
            EXPECT_TRUE(start->store->Load("BmpFileName6", &saved) && saved == "picked.bmp") << order;
        } else {
            EXPECT_EQ(Panel(), nullptr) << order;
            for (int slot : {5, 6}) EXPECT_TRUE(StartLibrary.BitmapSlots.fileNames[slot].empty()) << order;
            std::string saved;
            EXPECT_TRUE(start->store->Load("BmpFileName5", &saved) && saved.empty()) << order << ": nothing saved";
        }

        // The message box of a file that is no BMP, over a mask held from the good slot.
        TearDown();
        SetUp();
        host->SetTrack(start, kTrackSlot, kGoodSlot, false);
        host->SetCheck(start, kCheckBitmap, 1);
        ASSERT_NE(StartLibrary.Range.Block().mask, nullptr) << order;
        const int redraws = start->redrawCount;
        TickMaskOnBadSlot([&] {
            if (exitFirst) {
                host->ExitAll();
                host->InitFilter(start);
            } else {
                host->InitFilter(start);
                host->ExitAll();
            }
        });
        EXPECT_EQ(StartLibrary.HeldBitmap.get(), nullptr) << order;
        EXPECT_EQ(StartLibrary.Range.Block().mask, nullptr) << order;
        EXPECT_EQ(StartLibrary.Mode, RegionMode::Rectangle) << order;
        if (exitFirst) {
            EXPECT_EQ(start->redrawCount, redraws + 1) << order << ": the window is redrawn";
            ExpectWhole(order);  // check box 2 off, the rectangle's names and words
        } else {
            EXPECT_EQ(start->redrawCount, redraws) << order << ": nothing to redraw after the exit";
            EXPECT_EQ(native_system::LiveBlocks(kNativeSharedMemory), 0u) << order;
        }
        EXPECT_EQ(native_system::LiveBlocks(kNativeTemporaryMemory), 0u) << order;
    }
}

TEST_F(NestedCallsTest, RectangleEdgesPastTheIntegerRangeStopAtItsEnd) {
    // Values a host might pass without clamping: the edges saturate on both paths.
    start->trackValues[kTrackX] = INT32_MAX;
    start->trackValues[kTrackWidth] = 5;
    start->trackValues[kTrackY] = INT32_MAX - 1;
    start->trackValues[kTrackHeight] = 720;
    host->UpdateSettings(start);
    EXPECT_EQ(StartLibrary.Range.Block().right, INT32_MAX);
    EXPECT_EQ(StartLibrary.Range.Block().bottom, INT32_MAX);
    HostFrame frame(4, 4, 4, 4);
    host->ProcessFrame(start, frame);
    EXPECT_EQ(StartLibrary.Range.Block().right, INT32_MAX);
    EXPECT_EQ(StartLibrary.Range.Block().bottom, INT32_MAX);
}

// The decision alone, for the cases the state table names.
TEST(SettingsDecision, FollowsTheModeTable) {
    struct Case {
        const char* name;
        SettingsFacts facts;
        SettingsDecision expected;
    };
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
        EXPECT_EQ(d.maskMode, c.expected.maskMode) << c.name;
        EXPECT_EQ(d.dropHeld, c.expected.dropHeld) << c.name;
        EXPECT_EQ(d.loadSlotFile, c.expected.loadSlotFile) << c.name;
        EXPECT_EQ(d.buildMask, c.expected.buildMask) << c.name;
    }
}
}  // namespace
