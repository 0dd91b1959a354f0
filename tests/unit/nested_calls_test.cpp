// Host callbacks delivered from inside the start filter's modal loops: the message
// box of a file that cannot be used and the file dialog. Whatever runs nested, the
// outer call must leave the filter wholly in rectangle mode or wholly in mask mode
// with the current slot's picture, and nothing of it may outlive a nested ExitFilter.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "pair/start_controls.h"
#include "start/bitmap/bitmap_file.h"
#include "start/start_texts.h"
#include "testhost/emulator/colour_conversion.h"
#include "testhost/emulator/file_names.h"
#include "tests/support/chain_cases.h"
#include "tests/support/native_query.h"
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
        Slot(kBadSlot, "bad.bmp", WriteFile("bad.bmp", {'n', 'o', 't', ' ', 'a', ' ', 'B', 'M', 'P'}));
        Slot(kGoodSlot, "good.bmp", WriteBmp("good.bmp", good));
        Slot(kOtherSlot, "other.bmp", WriteBmp("other.bmp", other));
        SetRegion(*host, start, kX, kY, kWidth, kHeight, false);
    }
    // A slot in the library and in the store, so that an InitFilter run nested reads it again.
    void Slot(int32_t slot, const std::string& name, const std::string& path) {
        SetSlot(slot, name, path);
        Store("BmpFileName" + std::to_string(slot), name);
        Store("BmpFilePath" + std::to_string(slot), path);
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

class NestedInModalLoops : public NestedCallsTest, public ::testing::WithParamInterface<NestedLoopCase> {
protected:
    NestedLoopChain Chain() {
        NestedLoopChain chain{};
        chain.host = host.get();
        chain.start = start;
        chain.insideTheBox = [this](std::function<void()> during) { TickMaskOnBadSlot(std::move(during)); };
        chain.insideTheDialog = [this](std::function<void()> during, const std::string& path) {
            native_system::QueueFileDialogAnswer({true, FileNameOf(path), path});
            native_system::WhileNextFileDialogOpen(std::move(during));
            PressSelectButton();
        };
        chain.pressButton = [this] { PressSelectButton(); };
        chain.label = [this] { return Label(); };
        chain.panelExists = [this] {
            NativeWindow* window = SettingsWindow();
            for (int i = 0; i < window->childCount; ++i)
                if (NativeSystemFindChild(window->children[i], IDC_SELECT_FILE_BUTTON)) return true;
            return false;
        };
        chain.range = [this] { return QueryRangeStateOf(*start); };
        chain.goodPath = folder + "/good.bmp";
        chain.latePath = folder + "/late.bmp";
        chain.ordinaryRound = [this](const char* why) {
            host->SetTrack(start, kTrackSlot, kGoodSlot, false);
            host->SetCheck(start, kCheckBitmap, 1);
            EXPECT_EQ(Check(kCheckBitmap), 1) << why;
            ExpectWhole(why);
        };
        chain.dialogsOpened = [] { return native_system::FileDialogCalls().size(); };
        chain.expectNothingHeld = [](const char* why) {
            EXPECT_EQ(StartLibrary.HeldBitmap.get(), nullptr) << why;
            EXPECT_EQ(native_system::LiveBlocks(kNativeTemporaryMemory), 0u) << why;
            EXPECT_EQ(native_system::LiveBlocks(kNativeSharedMemory), 0u) << why;
        };
        chain.inRectangleMode = [] { return StartLibrary.Mode == RegionMode::Rectangle; };
        return chain;
    }
};

TEST_P(NestedInModalLoops, LeaveTheFilterWholeOrEnded) {
    NestedLoopChain chain = Chain();
    GetParam().run(chain);
}

INSTANTIATE_TEST_SUITE_P(Loops, NestedInModalLoops, ::testing::ValuesIn(NestedLoopCases()),
                         [](const auto& info) { return std::string(info.param.name); });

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
}  // namespace
