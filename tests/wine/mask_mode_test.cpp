// Mask mode on the real DLLs in our host under wine: the panel in the settings
// window, the real file dialog and message box, the slots across a restart, and
// the mask in the chain start, invert, apply.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "pair/range_state_query.h"
#include "pair/start_controls.h"
#include "start/resource_ids.h"
#include "testhost/emulator/builtin_filters.h"
#include "testhost/emulator/colour_conversion.h"
#include "testhost/emulator/host.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/range_model.h"
#include "tests/support/temporary_folder.h"
#include "tests/wine/dialog_driver.h"
#include "tests/wine/wine_test_support.h"

namespace {
using namespace start_controls;

// These texts are spelled as bytes because the ANSI window functions return bytes. A hex escape
// swallows the hex digits that follow it, so a second byte that is a letter from A to F must be
// escaped as well: \x83\x43, not \x83C.
const char kOpenTitle[] = "\x83r\x83\x62\x83g\x83}\x83\x62\x83v\x82\xF0\x8AJ\x82\xAD";  // ビットマップを開く
const char kSelectButton[] = "\x83t\x83@\x83\x43\x83\x8B\x91I\x91\xF0";                  // ファイル選択
const char kBadFormat[] =
    "\x93\xC7\x82\xDD\x8D\x9E\x82\xF1\x82\xBE\x83t\x83@\x83\x43\x83\x8B\x82\xCC\x8C`\x8E\xAE\x82\xAA\x90\xB3\x82\xB5"
    "\x82\xAD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42";  // 読み込んだファイルの形式が正しくありません。

HWND SettingsWindowOf(HostedFilter* filter) { return static_cast<HWND>(filter->record.settingsWindow); }

// Knows the panel by the two controls it holds, not by class or title, and looks only at direct
// children of the settings window. Gives null while there is no panel, which the tests use to
// check that it has gone after ExitAll.
HWND PanelOf(HostedFilter* filter) {
    HWND settings = SettingsWindowOf(filter);
    for (HWND child = GetWindow(settings, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgItem(child, IDC_SELECT_FILE_BUTTON) && GetDlgItem(child, IDC_SLOT_LABEL)) return child;
    return nullptr;
}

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

// Sets up the chain start, invert, apply with two slots filled: slot 1 with a usable 2 x 2 bitmap
// and slot 2 with a file that is no bitmap. Tests switch to slot 1 with EnterMaskMode, look at the
// start filter's state through Words, and compare whole frames with the model through ExpectChain.
class MaskChain : public ::testing::Test {
protected:
    void SetUp() override {
        folder = MakeTemporaryFolder("mask-chain");
        // 2 x 2, 8 bits, top row first as shown: white, grey / black, light grey.
        ASSERT_TRUE(WriteBytes(folder + "\\mask.bmp", MakeBmp(Picture(8, 2, {{0, 1}, {2, 3}}, kPalette))));
        // At 80 bytes this is longer than a BMP's 54 bytes of headers, so it is not turned down
        // merely for being short.
        ASSERT_TRUE(WriteBytes(folder + "\\text.bmp", std::vector<uint8_t>(80, 'x')));
        host = std::make_unique<Host>(folder);
        start = host->LoadPlugin(StartLibraryPath());
        ASSERT_NE(start, nullptr);
        // Filters run in the order they are added, so the invert filter has to go in between the
        // two DLLs.
        host->AddFilter(BuiltinFilterTable(BuiltinKind::Invert));
        apply = host->LoadPlugin(ApplyLibraryPath());
        ASSERT_NE(apply, nullptr);
        // The slots go straight into the store and must be there before InitAll, because the start
        // filter reads them at InitFilter.
        start->store->Save("BmpFileName1", "mask.bmp");
        start->store->Save("BmpFilePath1", folder + "\\mask.bmp");
        start->store->Save("BmpFileName2", "text.bmp");
        start->store->Save("BmpFilePath2", folder + "\\text.bmp");
        host->InitAll();
    }
    void TearDown() override {
        // A failed assertion in SetUp can end it before the host exists, and TearDown runs all the
        // same.
        if (host) host->ExitAll();
    }
    // The start filter answers the query by writing a pointer through wParam; it stays null if
    // nothing answers. As the tests read them, word 10 is the mask's address, or 0 in rectangle
    // mode. Word 7 is the mask's width in mask mode but the region's right edge in rectangle mode.
    const int32_t* Words() {
        int32_t* words = nullptr;
        SendMessageA(SettingsWindowOf(start), kRangeStateQuery, reinterpret_cast<WPARAM>(&words), 0);
        return words;
    }
    // The picture scaled to 4 x 2: each column doubled.
    std::vector<PixelYc> ExpectedMask() const {
        const uint32_t picture[2][2] = {{kPalette[0], kPalette[1]}, {kPalette[2], kPalette[3]}};
        std::vector<PixelYc> mask;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 4; ++c) {
                // c / 2 turns columns 0 to 3 into 0, 0, 1, 1, so the top row becomes white, white,
                // grey, grey. The palette holds only greys, so the order of the three colour bytes
                // does not affect the result.
                const uint32_t colour = picture[r][c / 2];
                mask.push_back(RgbToYc(PixelRgb{uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)}));
            }
        return mask;
    }
    // Slot 1's mask at (2, 1), 4 x 2.
    void EnterMaskMode() {
        // The false arguments hold back UpdateSettings until the check box is ticked last, so the
        // filter sees position, size and slot together and does not act on a half-set region.
        host->SetTrack(start, kTrackX, 2, false);
        host->SetTrack(start, kTrackY, 1, false);
        host->SetTrack(start, kTrackWidth, 4, false);
        host->SetTrack(start, kTrackHeight, 2, false);
        host->SetTrack(start, kTrackSlot, 1, false);
        host->SetCheck(start, kCheckBitmap, 1);
    }
    // The chain on a patterned frame against the model of the region given.
    void ExpectChain(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight, const ModelRegion& region,
                     const std::string& why) {
        HostFrame frame(width, height, maxWidth, maxHeight);
        // The pattern fills the buffer beyond the visible width too, so a write into the spare
        // columns shows up in the comparison. On a large frame the casts wrap round, which does
        // not matter: model and chain start from the same values.
        for (size_t i = 0; i < frame.pixels.size(); ++i)
            frame.pixels[i] = PixelYc{int16_t(100 + 37 * i), int16_t(int(i % 7) * 50 - 150), int16_t(40 - int(i))};
        // Copied before the run, because RunChain changes the frame in place and the model needs
        // the pixels from before the invert filter.
        const std::vector<PixelYc> saved = frame.pixels;
        const std::vector<PixelYc> inverted = ModelInvertFilter(saved, width, height, maxWidth);
        host->RunChain(frame);
        EXPECT_TRUE(SamePixels(frame.pixels, ModelApply(saved, inverted, width, height, maxWidth, region))) << why;
    }
    const std::vector<uint32_t> kPalette = {0xFFFFFF, 0x808080, 0x000000, 0xC0C0C0};
    std::string folder;
    std::unique_ptr<Host> host;
    HostedFilter* start = nullptr;
    HostedFilter* apply = nullptr;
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
    // The word carries the address in 32 bits. Going through uint32_t first keeps an address with
    // its top bit set from being sign-extended.
    const PixelYc* maskBuffer = reinterpret_cast<const PixelYc*>(uintptr_t(uint32_t(words[10])));
    const std::vector<PixelYc> mask = ExpectedMask();
    for (size_t i = 0; i < mask.size(); ++i) {
        EXPECT_EQ(maskBuffer[i].y, mask[i].y) << "mask pixel " << i;
        EXPECT_EQ(maskBuffer[i].cb, mask[i].cb) << "mask pixel " << i;
    }

    // The same mask is tried with the inside kept and with the inside filtered, so both directions
    // of the blend are compared.
    for (int32_t keepInside : {1, 0}) {
        host->SetCheck(start, kCheckInsideOnly, keepInside);
        ModelRegion region;
        region.x = 2, region.y = 1, region.width = 4, region.height = 2;
        region.keepInside = keepInside != 0;
        region.mask = &mask;
        ExpectChain(8, 5, 10, 6, region, "check 0 = " + std::to_string(keepInside));
    }

    // Slot 2 holds a file that does not begin with "BM": the message, then the rectangle again.
    std::string shown;
    {
        // SetTrack below runs UpdateSettings and does not return while the message box is open, so
        // the driver comes first. The block then ends before shown is read, because the driver's
        // destructor waits for the thread that writes it.
        DialogDriver driver("Velmora", [&](HWND box) {
            shown = FirstStaticText(box);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        });
        host->SetTrack(start, kTrackSlot, 2);
        EXPECT_TRUE(driver.Acted()) << "no message box";
    }
    EXPECT_EQ(shown, kBadFormat);
    EXPECT_EQ(start->checkValues[kCheckBitmap], 0);
    EXPECT_EQ(Words()[10], 0);
    // Back in rectangle mode the word holds the right edge, x + width = 2 + 4 = 6, where it held
    // the width 4 in mask mode.
    EXPECT_EQ(Words()[7], 2 + 4);
}
// A frame between unticking check box 2 (with a much larger region) and its UpdateSettings
// still blends by the mask it has; UpdateSettings then brings the rectangle.
TEST_F(MaskChain, AFrameBeforeUpdateSettingsKeepsTheMaskItsWordsDescribe) {
    EnterMaskMode();
    ASSERT_NE(Words()[10], 0);
    const std::vector<PixelYc> mask = ExpectedMask();
    ModelRegion region;
    region.x = 2, region.y = 1, region.width = 4, region.height = 2;
    region.mask = &mask;

    host->SetTrack(start, kTrackWidth, 600, false);
    host->SetTrack(start, kTrackHeight, 400, false);
    // Without UpdateSettings the controls already say 600 x 400 and no mask, while the words still
    // describe the 4 x 2 mask. A blend that mixed the two would read far past the mask's 8 pixels.
    host->SetCheck(start, kCheckBitmap, 0, false);
    ExpectChain(640, 480, 648, 482, region, "frame before UpdateSettings");
    EXPECT_EQ(Words()[7], 4);
    EXPECT_EQ(Words()[8], 2);

    host->UpdateSettings(start);
    EXPECT_EQ(Words()[10], 0);
    // The rectangle now covers columns 2 to 601 and rows 1 to 400, which lie within the 640 x 480
    // frame, so no clipping enters the result.
    region.width = 600, region.height = 400, region.mask = nullptr;
    ExpectChain(640, 480, 648, 482, region, "frame after UpdateSettings");
}
}  // namespace
