// InitFilter and ExitFilter: the 101 slots from and to the settings store, the
// panel below the host's controls, its label and its file dialog.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "pair/start_controls.h"
#include "start/resource_ids.h"
#include "start/start_texts.h"
#include "testhost/emulator/settings_layout.h"
#include "tests/support/start_filter_fixture.h"

namespace {
using namespace start_controls;

// Follows the bitmap slots from the settings store through InitFilter into StartLibrary, on to the
// panel's label and file dialog, and back to the store at exit. InitFilter loads the slots and
// places the panel in the settings window; UpdateSettings, run when a track is set, moves the
// current slot and its label; a pick in the dialog writes to that slot. The tests fill the store
// before InitFilter, since the slots are read there. Loading and saving must work without a panel,
// and a panel's window may vanish at any moment.
class BitmapSlotsTest : public StartFilterFixture {
protected:
    void SetUp() override {
        StartFilterFixture::SetUp();
        // A real file is needed because a stored path whose file is gone loads as an empty slot.
        existing = WriteBmp("mask.bmp", Picture(8, 1, {{0}}, {0xFFFFFF}));
    }
    std::string existing;
};

// Values that stand for a path in the test's folder: a file that exists, one that does not.
constexpr char kExistingFile[] = "<existing file>";
constexpr char kDeletedFile[] = "<deleted file>";

// One content of the store and what a single slot must hold after InitFilter. The remaining slots
// are expected to be empty.
struct SlotStoreCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> store;
    int32_t slot;
    std::string expectedName, expectedPath;
};
// Lets GoogleTest print a failing case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const SlotStoreCase& c) { return out << c.name; }

// The unnumbered keys feed slot 0 only, and numbered ones win over them. Existence is judged on
// the path finally chosen, so a deleted older path does no harm once a numbered one replaces it. A
// missing key differs from an empty value: a numbered name without its path key loses the name,
// while one beside an empty path keeps it.
const SlotStoreCase kSlotStoreCases[] = {
    {"empty store", {}, 0, "", ""},
    {"slot 100", {{"BmpFileName100", "m.bmp"}, {"BmpFilePath100", kExistingFile}}, 100, "m.bmp", kExistingFile},
    {"a name without its path", {{"BmpFileName12", "m.bmp"}}, 12, "", ""},
    {"a deleted file", {{"BmpFileName7", "d.bmp"}, {"BmpFilePath7", kDeletedFile}}, 7, "", ""},
    {"the older keys only", {{"BmpFileName", "old.bmp"}, {"BmpFilePath", kExistingFile}}, 0, "old.bmp", kExistingFile},
    {"the older keys and the numbered ones",
     {{"BmpFileName", "old.bmp"}, {"BmpFilePath", kDeletedFile}, {"BmpFileName0", "new.bmp"},
      {"BmpFilePath0", kExistingFile}},
     0, "new.bmp", kExistingFile},
    {"an older name without its path", {{"BmpFileName", "old.bmp"}}, 0, "", ""},
    {"a numbered name alone keeps the older path",
     {{"BmpFileName", "old.bmp"}, {"BmpFilePath", kExistingFile}, {"BmpFileName0", "new.bmp"}}, 0, "", kExistingFile},
    {"an empty path beside a name", {{"BmpFileName5", "e.bmp"}, {"BmpFilePath5", ""}}, 5, "e.bmp", ""},
};

class SlotStoreTest : public BitmapSlotsTest, public ::testing::WithParamInterface<SlotStoreCase> {
protected:
    // The case table is built before the temporary folder exists, so it holds markers that are
    // turned into real paths here, for stored and expected values alike.
    std::string InFolder(const std::string& value) const {
        if (value == kExistingFile) return existing;
        if (value == kDeletedFile) return folder + "/deleted.bmp";
        return value;
    }
};

TEST_P(SlotStoreTest, SlotsAsTheStoreHoldsThem) {
    const SlotStoreCase& c = GetParam();
    for (const auto& [key, value] : c.store) Store(key, InFolder(value));
    host->InitFilter(start);
    EXPECT_EQ(SlotName(StartLibrary.BitmapSlots, c.slot), c.expectedName);
    EXPECT_EQ(SlotPath(StartLibrary.BitmapSlots, c.slot), InFolder(c.expectedPath));
    // Checking the other slots catches an index that is off by one or older keys that spill beyond
    // slot 0.
    for (int32_t i = 0; i < kSlotCount; ++i) {
        if (i == c.slot) continue;
        EXPECT_EQ(SlotName(StartLibrary.BitmapSlots, i), "") << "slot " << i;
        EXPECT_EQ(SlotPath(StartLibrary.BitmapSlots, i), "") << "slot " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, SlotStoreTest, ::testing::ValuesIn(kSlotStoreCases),
                         [](const ::testing::TestParamInfo<SlotStoreCase>& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, so "slot
                             // 100" becomes "slot_100". The cast keeps isalnum defined for
                             // negative char values.
                             for (const char* at = info.param.name; *at; ++at)
                                 name += std::isalnum(static_cast<unsigned char>(*at)) ? *at : '_';
                             return name;
                         });

TEST_F(BitmapSlotsTest, ExitWritesEveryNumberedKeyInOrderAndLeavesTheOlderOnes) {
    Store("BmpFileName", "old.bmp");
    Store("BmpFilePath", existing);
    Store("BmpFileName9", "d.bmp");
    Store("BmpFilePath9", folder + "/deleted.bmp");
    host->InitFilter(start);
    // Cleared after InitFilter, so the log holds just what leaving writes.
    start->store->ClearSaveLog();
    host->ExitAll();
    const auto& saves = start->store->SaveLog();
    // 101 slots with a name and a path each make 202 writes. Slot i takes entries 2i and 2i+1,
    // which puts slot 9 at 18 and 19.
    ASSERT_EQ(saves.size(), 202u);
    for (int32_t i = 0; i < kSlotCount; ++i) {
        EXPECT_EQ(saves[size_t(2 * i)].first, "BmpFileName" + std::to_string(i));
        EXPECT_EQ(saves[size_t(2 * i + 1)].first, "BmpFilePath" + std::to_string(i));
    }
    EXPECT_EQ(saves[0].second, "old.bmp");
    EXPECT_EQ(saves[1].second, existing);
    EXPECT_EQ(saves[18].second, "");  // the deleted file's slot, written empty
    EXPECT_EQ(saves[19].second, "");
    std::string value;
    ASSERT_TRUE(start->store->Load("BmpFileName", &value));
    // The older key is still there after slot 0, filled from it, was written under its numbered
    // key.
    EXPECT_EQ(value, "old.bmp");
    EXPECT_EQ(native_system::LiveBlocks(kNativeSharedMemory), 0u);
    EXPECT_EQ(StartLibrary.FileSelectPanel, nullptr);
}

TEST_F(BitmapSlotsTest, ThePanelSitsInABandAddedBelowTheHostsControls) {
    // Read before InitFilter, because adding the panel makes the window taller.
    const int32_t hostHeight = SettingsLayout::ClientHeight(start->record);
    host->InitFilter(start);
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->parent, SettingsWindow());
    EXPECT_EQ(SettingsWindow()->clientWidth, SettingsLayout::kClientWidth);
    EXPECT_EQ(SettingsWindow()->clientHeight, hostHeight + Panel()->clientHeight);
    EXPECT_EQ(Panel()->x, 0);
    EXPECT_EQ(Panel()->y, hostHeight);
    // The text is in Shift_JIS. Here t and @ are second bytes of two-byte characters, while \x43
    // must stay escaped: a plain C after \x83 would be read as one more hex digit.
    EXPECT_EQ(PanelText(IDC_SELECT_FILE_BUTTON), "\x83t\x83@\x83\x43\x83\x8B\x91I\x91\xF0");  // ファイル選択
    EXPECT_EQ(Label(), "0:");
}

TEST_F(BitmapSlotsTest, TheLabelFollowsTrack4AndAPickGoesToTheCurrentSlot) {
    Store("BmpFileName100", "m.bmp");
    Store("BmpFilePath100", existing);
    host->InitFilter(start);
    // Picked before the first UpdateSettings: slot 0, whatever track 4 shows.
    host->SetTrack(start, kTrackSlot, 5, false);
    // The answer has to be queued before the button is pressed, since the dialog opens and returns
    // within that press.
    native_system::QueueFileDialogAnswer({true, "first.bmp", folder + "/first.bmp"});
    PressSelectButton();
    EXPECT_EQ(SlotName(StartLibrary.BitmapSlots, 0), "first.bmp");
    EXPECT_EQ(SlotPath(StartLibrary.BitmapSlots, 0), folder + "/first.bmp");
    EXPECT_EQ(Label(), "0:first.bmp");
    ASSERT_EQ(native_system::FileDialogCalls().size(), 1u);
    const native_system::FileDialogCall& call = native_system::FileDialogCalls()[0];
    EXPECT_EQ(call.title, start_texts::kOpenDialogTitle);
    EXPECT_EQ(call.filter, start_texts::kOpenDialogFilter);
    EXPECT_EQ(call.initialName, "*.bmp");
    EXPECT_EQ(call.defaultExtension, "bmp");
    EXPECT_EQ(call.flags, 6u);

    // Without the false argument UpdateSettings runs, which moves the current slot to the track's
    // value and writes the label anew.
    host->SetTrack(start, kTrackSlot, 100);
    EXPECT_EQ(StartLibrary.CurrentSlot, 100);
    EXPECT_EQ(Label(), "100:m.bmp");
    host->SetTrack(start, kTrackSlot, 42);
    native_system::QueueFileDialogAnswer({true, "picked.bmp", folder + "/picked.bmp"});
    PressSelectButton();
    EXPECT_EQ(SlotName(StartLibrary.BitmapSlots, 42), "picked.bmp");
    EXPECT_EQ(Label(), "42:picked.bmp");

    // Cancelled: nothing changes.
    native_system::QueueFileDialogAnswer({false, "other.bmp", folder + "/other.bmp"});
    // The queued answer carries a name and a path although it was cancelled, so only the dialog's
    // result keeps them out of slot 42.
    PressSelectButton();
    EXPECT_EQ(SlotName(StartLibrary.BitmapSlots, 42), "picked.bmp");
    EXPECT_EQ(Label(), "42:picked.bmp");
    // Other commands of the panel do nothing.
    NativeSystemSendMessage(Panel(), 0x0111 /* WM_COMMAND */, IDC_SLOT_LABEL, 0);
    // Three presses, three dialogs: the command sent for the label opened none.
    EXPECT_EQ(native_system::FileDialogCalls().size(), 3u);
}

// A second InitFilter keeps the panel only while it is a live child of the settings window the
// record names now: a new settings window gets a panel and the label of its own, the old panel
// goes; a panel whose window is gone is forgotten, never destroyed or written again.
TEST_F(BitmapSlotsTest, ThePanelIsKeptOnlyInTheCurrentSettingsWindow) {
    host->InitFilter(start);
    NativeWindow* firstPanel = Panel();
    ASSERT_NE(firstPanel, nullptr);
    host->InitFilter(start);
    EXPECT_EQ(Panel(), firstPanel) << "the same settings window keeps its one panel";
    host->SetTrack(start, kTrackSlot, 4);

    NativeWindow* oldWindow = SettingsWindow();
    NativeWindow* newWindow = NativeSystemCreateWindow(nullptr, 0, nullptr, nullptr);
    ASSERT_NE(newWindow, nullptr);
    newWindow->clientWidth = 300;
    newWindow->clientHeight = 200;
    // The outer size differs from the client area, so growing the window by the panel's height has
    // to allow for the frame. Otherwise the client height checked below would come out too small.
    newWindow->frameWidth = 2 * 3, newWindow->frameHeight = 2 * 3 + 17;  // a dialog frame and a small caption
    start->record.settingsWindow = newWindow;
    host->InitFilter(start);
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->parent, newWindow);
    // The new panel shows slot 4, so InitFilter keeps the current slot and does not go back to 0.
    EXPECT_EQ(Label(), "4:");
    EXPECT_EQ(newWindow->clientHeight, 200 + Panel()->clientHeight);
    // Looks for the label as well as the panel, because either left behind would be a second one
    // that no longer follows the slot.
    EXPECT_EQ(NativeSystemFindChild(oldWindow, IDC_SLOT_LABEL), nullptr);
    for (int i = 0; i < oldWindow->childCount; ++i)
        EXPECT_NE(oldWindow->children[i]->userData[1], reinterpret_cast<intptr_t>(&StartLibrary))
            << "a panel left in the old window";

    // The window goes, the panel with it: UpdateSettings and InitFilter find no panel to write to.
    NativeSystemDestroyWindow(newWindow);
    // The library still holds the destroyed panel's handle when this UpdateSettings starts. It has
    // to notice that the window is gone before writing the label.
    host->SetTrack(start, kTrackSlot, 7);
    EXPECT_EQ(StartLibrary.FileSelectPanel, nullptr);
    EXPECT_EQ(StartLibrary.CurrentSlot, 4) << "no panel: CurrentSlot stays";
    start->record.settingsWindow = oldWindow;
    host->InitFilter(start);
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->parent, oldWindow);
    // Track 4 stands at 7, but that change came while no panel existed. The new label is made from
    // CurrentSlot, which is still 4.
    EXPECT_EQ(Label(), "4:");
    NativeSystemDestroyWindow(Panel());
    host->ExitAll();  // a panel already gone is only forgotten
    EXPECT_EQ(StartLibrary.FileSelectPanel, nullptr);
}

TEST_F(BitmapSlotsTest, WithoutAPanelTheSlotsStillLoadAndSave) {
    Store("BmpFileName3", "m.bmp");
    Store("BmpFilePath3", existing);
    WindowHandle window = start->record.settingsWindow;
    start->record.settingsWindow = nullptr;  // no parent: the panel cannot be made
    host->InitFilter(start);
    // Put back once InitFilter has run without a parent. The later calls then have a settings
    // window but still no panel.
    start->record.settingsWindow = window;
    EXPECT_EQ(StartLibrary.FileSelectPanel, nullptr);
    EXPECT_EQ(SlotName(StartLibrary.BitmapSlots, 3), "m.bmp");
    host->SetTrack(start, kTrackSlot, 3);
    EXPECT_EQ(StartLibrary.CurrentSlot, 0);  // follows track 4 only while the panel exists
    host->SetCheck(start, kCheckBitmap, 1);
    // The current slot is 0 and empty while the bitmap box stays on, so mask mode does not hang on
    // the panel.
    EXPECT_EQ(Check(kCheckBitmap), 1);  // the slot's file still loads
    start->store->ClearSaveLog();
    host->ExitAll();
    EXPECT_EQ(start->store->SaveLog().size(), 202u);
}

TEST(SlotLabel, IsCutToItsBuffer) {
    char text[kSlotLabelSize];
    FormatSlotLabel(7, std::string(2000, 'a').c_str(), text);
    // Of the buffer's kSlotLabelSize bytes, "7:" takes two and the closing zero one, which leaves
    // kSlotLabelSize - 3 for the name.
    EXPECT_EQ(std::string(text), "7:" + std::string(kSlotLabelSize - 3, 'a'));
    FormatSlotLabel(100, "", text);
    EXPECT_EQ(std::string(text), "100:");
}
}  // namespace
