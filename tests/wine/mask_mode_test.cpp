// Mask mode on the real DLLs in our host under wine: the panel in the settings
// window, the real file dialog and message box, the slots across a restart, and
// the mask in the chain start, invert, apply.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "pair/start_controls.h"
#include "start/resource_ids.h"
#include "testhost/emulator/host.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/chain_cases.h"
#include "tests/support/loaded_chain.h"
#include "tests/support/mask_model.h"
#include "tests/support/range_model.h"
#include "tests/support/shown_texts.h"
#include "tests/support/temporary_folder.h"
#include "tests/wine/dialog_driver.h"
#include "tests/wine/wine_test_support.h"

namespace {
using namespace start_controls;
using shown_texts::kBadFormat;
using shown_texts::kOpenTitle;
using shown_texts::kSelectButton;

HWND PanelOf(HostedFilter* filter) { return PanelOf(SettingsWindowOf(filter)); }

// The buffer starts out zeroed, so a missing control gives an empty string; text beyond 1023 bytes
// is cut.
std::string ControlText(HWND dialog, int id) {
    std::vector<char> text(1024, '\0');
    GetWindowTextA(GetDlgItem(dialog, id), text.data(), int(text.size()));
    return text.data();
}

// A client rectangle starts at (0, 0), so right and bottom can be read as width and height.
RECT ClientRect(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    return rect;
}

// A child's rectangle in its parent's client coordinates.
RECT RectInParent(HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    // A null source window means screen coordinates, and the count of 2 converts the rectangle as
    // its two corner points.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The panel's button, as a click would send it; returns once the dialog is closed.
void PressSelectButton(HWND panel) {
    // Sent, not posted, so the call stays inside the modal file dialog. A DialogDriver must
    // already be running, or nothing would close the dialog.
    SendMessageA(panel, WM_COMMAND, MAKEWPARAM(IDC_SELECT_FILE_BUTTON, BN_CLICKED), 0);
}

// The driver is made before the button is pressed because the press does not return until its
// thread has dealt with the dialog.
void Pick(HWND panel, const std::string& path) {
    DialogDriver driver(kOpenTitle, [&](HWND dialog) { TypePathAndConfirm(dialog, path); });
    PressSelectButton(panel);
    EXPECT_TRUE(driver.Acted()) << "no file dialog titled " << kOpenTitle;
}

std::vector<std::string> SlotKeys() {
    std::vector<std::string> keys;
    // Slots 0 to 100 inclusive, each with its name before its path: 101 x 2 = 202 keys. The order
    // counts, as the test compares the lists element by element.
    for (int i = 0; i <= 100; ++i) {
        keys.push_back("BmpFileName" + std::to_string(i));
        keys.push_back("BmpFilePath" + std::to_string(i));
    }
    return keys;
}

TEST(MaskPanel, SitsBelowTheHostsControlsPicksFilesAndKeepsThemAcrossARestart) {
    const std::string folder = MakeTemporaryFolder("mask-panel");
    const std::string white = folder + "\\white.bmp";
    ASSERT_TRUE(WriteBytes(white, MakeBmp(Picture(8, 1, {{0}}, {0xFFFFFF}))));
    {
        // This host lives in a block of its own, so it is destroyed before the second one opens
        // the same folder.
        Host host(folder);
        HostedFilter* start = host.LoadPlugin(StartLibraryPath());
        ASSERT_NE(start, nullptr);
        HWND settings = SettingsWindowOf(start);
        // Must be measured before InitFilter, which adds the panel and enlarges the window.
        const RECT before = ClientRect(settings);
        host.InitFilter(start);

        HWND panel = PanelOf(start);
        ASSERT_NE(panel, nullptr) << "no panel with the select button and the slot label in the settings window";
        EXPECT_EQ(GetParent(panel), settings);
        EXPECT_EQ(ControlText(panel, IDC_SELECT_FILE_BUTTON), kSelectButton);
        EXPECT_EQ(ControlText(panel, IDC_SLOT_LABEL), "0:");
        // The window grew by the panel's height alone, and the panel fills that band.
        const RECT after = ClientRect(settings);
        const RECT panelClient = ClientRect(panel);
        EXPECT_EQ(after.right, before.right);
        // With a client area 100 high and a panel of 30, the window must become 130 high and the
        // panel must start at 100, right under the old area.
        EXPECT_EQ(after.bottom, before.bottom + panelClient.bottom);
        const RECT panelPlace = RectInParent(panel);
        EXPECT_EQ(panelPlace.left, 0);
        EXPECT_EQ(panelPlace.top, before.bottom);
        for (HWND child = GetWindow(settings, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (child != panel) {
                EXPECT_LE(RectInParent(child).bottom, panelPlace.top) << "a host control overlaps";
            }

        host.SetTrack(start, kTrackSlot, 3);
        EXPECT_EQ(ControlText(panel, IDC_SLOT_LABEL), "3:");
        Pick(panel, white);
        EXPECT_EQ(ControlText(panel, IDC_SLOT_LABEL), "3:white.bmp");

        // Slot 4 has no file yet, so after a cancelled dialog its label must still be the bare
        // number.
        host.SetTrack(start, kTrackSlot, 4);
        DialogDriver cancel(kOpenTitle, Cancel);
        PressSelectButton(panel);
        EXPECT_TRUE(cancel.Acted());
        EXPECT_EQ(ControlText(panel, IDC_SLOT_LABEL), "4:");
        host.ExitAll();
        EXPECT_EQ(PanelOf(start), nullptr);
    }
    // The settings file holds the 202 keys in order, and a new host gets the slot back.
    Host host(folder);
    HostedFilter* start = host.LoadPlugin(StartLibraryPath());
    ASSERT_NE(start, nullptr);
    std::vector<std::string> keys;
    // Read before InitFilter, so these entries are what the first host left behind and not
    // something the new filter has saved.
    for (const auto& entry : start->store->Entries()) keys.push_back(entry.first);
    EXPECT_EQ(keys, SlotKeys());
    std::string value;
    EXPECT_TRUE(start->store->Load("BmpFilePath3", &value));
    EXPECT_EQ(value, white);
    host.InitFilter(start);
    HWND panel = PanelOf(start);
    ASSERT_NE(panel, nullptr);
    host.SetTrack(start, kTrackSlot, 3);
    EXPECT_EQ(ControlText(panel, IDC_SLOT_LABEL), "3:white.bmp");
    host.ExitAll();
}

// A second InitFilter keeps the panel only while it is a live child of the settings window the
// record names: another settings window gets a panel and a label of its own and the first loses
// its panel; a panel whose window was destroyed is forgotten, never written to again.
TEST(MaskPanel, IsKeptOnlyWhileItIsALiveChildOfTheCurrentSettingsWindow) {
    const std::string folder = MakeTemporaryFolder("panel-window");
    Host host(folder);
    HostedFilter* start = host.LoadPlugin(StartLibraryPath());
    ASSERT_NE(start, nullptr);
    HWND settings = SettingsWindowOf(start);
    host.InitFilter(start);
    HWND first = PanelOf(start);
    ASSERT_NE(first, nullptr);
    host.InitFilter(start);
    EXPECT_EQ(PanelOf(start), first) << "the same settings window keeps its panel";
    host.SetTrack(start, kTrackSlot, 4);

    HWND other = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    start->record.settingsWindow = other;
    host.InitFilter(start);
    HWND second = PanelOf(other);
    ASSERT_NE(second, nullptr) << "no panel in the new settings window";
    EXPECT_EQ(ControlText(second, IDC_SLOT_LABEL), "4:");
    EXPECT_EQ(PanelOf(settings), nullptr) << "the first window's panel is gone";
    EXPECT_FALSE(IsWindow(first));

    DestroyWindow(other);
    EXPECT_FALSE(IsWindow(second));
    start->record.settingsWindow = settings;
    host.SetTrack(start, kTrackSlot, 7);  // the panel's window is gone: no label to write, CurrentSlot stays
    host.InitFilter(start);
    HWND third = PanelOf(settings);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(ControlText(third, IDC_SLOT_LABEL), "4:");
    host.ExitAll();
    EXPECT_EQ(PanelOf(settings), nullptr);
}

// 2 x 2, 8 bits, top row first as shown: white, grey / black, light grey.
BmpPicture MaskPicture() { return Picture(8, 2, {{0, 1}, {2, 3}}, {0xFFFFFF, 0x808080, 0x000000, 0xC0C0C0}); }

class MaskChain : public ChainUnderWine {
protected:
    void SetUp() override {
        folder = MakeTemporaryFolder("mask-chain");
        ASSERT_TRUE(WriteBytes(folder + "\\mask.bmp", MakeBmp(MaskPicture())));
        ASSERT_TRUE(WriteBytes(folder + "\\text.bmp", std::vector<uint8_t>(80, 'x')));
        ASSERT_TRUE(
            LoadChain(folder, {{1, "mask.bmp", folder + "\\mask.bmp"}, {2, "text.bmp", folder + "\\text.bmp"}}));
    }
    const int32_t* Words() { return RangeWords(start); }
    // The picture scaled to w x h, as the filter should build it.
    static std::vector<PixelYc> MaskModel(int32_t w, int32_t h) {
        return ModelScaledMask(ModelDecodedPicture(MaskPicture()), 2, 2, w, h);
    }
    // Slot 1's mask at (2, 1), 4 x 2.
    void EnterMaskMode() {
        SetRegion(*host, start, 2, 1, 4, 2, false);
        host->SetTrack(start, kTrackSlot, 1, false);
        host->SetCheck(start, kCheckBitmap, 1);
    }
    std::string folder;
};

TEST_F(MaskChain, BlendsByTheMaskForBothSidesAndRefusesANonBitmapWithTheMessage) {
    EnterMaskMode();
    ASSERT_EQ(start->checkValues[kCheckBitmap], 1);
    EXPECT_STREQ(start->record.checkNames[kCheckBitmap], "mask.bmp");
    const int32_t* words = Words();
    ASSERT_NE(words, nullptr);
    ASSERT_NE(words[10], 0);
    EXPECT_EQ(words[7], 4);
    EXPECT_EQ(words[8], 2);
    const PixelYc* maskBuffer = reinterpret_cast<const PixelYc*>(uintptr_t(uint32_t(words[10])));
    // Each column of the picture doubled.
    const std::vector<PixelYc> mask = MaskModel(4, 2);
    for (size_t i = 0; i < mask.size(); ++i) {
        EXPECT_EQ(maskBuffer[i].y, mask[i].y) << "mask pixel " << i;
        EXPECT_EQ(maskBuffer[i].cb, mask[i].cb) << "mask pixel " << i;
    }

    for (int32_t keepInside : {1, 0}) {
        host->SetCheck(start, kCheckInsideOnly, keepInside);
        ModelRegion region;
        region.x = 2, region.y = 1, region.width = 4, region.height = 2;
        region.keepInside = keepInside != 0;
        region.mask = &mask;
        HostFrame frame(8, 5, 10, 6);
        FillUsualPixels(frame, uint32_t(keepInside));
        EXPECT_TRUE(ChainMatchesModel(*host, frame, region)) << "check 0 = " << keepInside;
    }

    // Slot 2 holds a file that does not begin with "BM": the message, then the rectangle again.
    std::string shown;
    {
        DialogDriver driver(shown_texts::kBoxTitle, [&](HWND box) {
            shown = FirstStaticText(box);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        });
        host->SetTrack(start, kTrackSlot, 2);
        EXPECT_TRUE(driver.Acted()) << "no message box";
    }
    EXPECT_EQ(shown, kBadFormat);
    EXPECT_EQ(start->checkValues[kCheckBitmap], 0);
    EXPECT_EQ(Words()[10], 0);
    EXPECT_EQ(Words()[7], 2 + 4);
}

// A frame between a change (unticking check box 2, a much larger region) and its UpdateSettings
// still blends by the mask its words describe; UpdateSettings then brings the new state.
class MaskChainCallOrder : public MaskChain, public ::testing::WithParamInterface<CallOrderCase> {};

TEST_P(MaskChainCallOrder, EveryFrameSeesOneState) {
    EnterMaskMode();
    ASSERT_EQ(start->checkValues[kCheckBitmap], 1);
    ExpectCallOrderCase(MaskChainUnderTest{host, start, [this] { return QueryRangeState(start); }, MaskModel},
                        GetParam());
}

INSTANTIATE_TEST_SUITE_P(Orders, MaskChainCallOrder, ::testing::ValuesIn(CallOrderCases()),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
