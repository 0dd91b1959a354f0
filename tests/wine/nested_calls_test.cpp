// Callbacks that our host delivers from inside the real message box's and file
// dialog's own loops, with the real start library: each nested call, then an
// ordinary round through the pair. No crash, the heaps valid, the filter whole.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "pair/start_controls.h"
#include "start/resource_ids.h"
#include "testhost/emulator/host.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/chain_cases.h"
#include "tests/support/loaded_chain.h"
#include "tests/support/mask_model.h"
#include "tests/support/nested_calls.h"
#include "tests/support/range_model.h"
#include "tests/support/shown_texts.h"
#include "tests/support/temporary_folder.h"
#include "tests/wine/dialog_driver.h"
#include "tests/wine/modal_loop.h"
#include "tests/wine/wine_test_support.h"

namespace {
using namespace start_controls;

using shown_texts::kBadFormat;
using shown_texts::kBoxTitle;
using shown_texts::kOpenTitle;
using nested_calls::kBadSlot;
using nested_calls::kGoodSlot;
// Columns 1 to 6 and rows 1 to 3, wholly inside the 9 by 6 frame of OrdinaryRound, so the frame
// has pixels on all four sides of the rectangle.
constexpr int32_t kX = 1, kY = 1, kWidth = 6, kHeight = 3;

bool HeapsValid() {
    // The first call only asks for the number of heaps; the 16 spare entries leave room for heaps
    // created before the second call, whose result then cuts the list to the handles really
    // written.
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(DWORD(heaps.size()), heaps.data()));
    for (HANDLE heap : heaps)
        if (!HeapValidate(heap, 0, nullptr)) return false;
    return true;
}

class NestedCalls : public ChainUnderWine {
protected:
    void SetUp() override {
        folder = MakeTemporaryFolder("nested-calls");
        good = nested_calls::GoodPicture();
        goodPath = folder + "\\good.bmp";
        ASSERT_TRUE(WriteBytes(goodPath, MakeBmp(good)));
        ASSERT_TRUE(WriteBytes(folder + "\\bad.bmp", std::vector<uint8_t>(64, 'x')));
        ASSERT_TRUE(
            LoadChain(folder, {{kBadSlot, "bad.bmp", folder + "\\bad.bmp"}, {kGoodSlot, "good.bmp", goodPath}}));
        SetRegion(*host, start, kX, kY, kWidth, kHeight, false);
    }
    HWND SettingsWindow() const { return SettingsWindowOf(start); }
    const int32_t* Words() const { return RangeWords(start); }
    int32_t Track(int index) const { return start->trackValues[size_t(index)]; }

    // Mask mode on the bad slot; `during` runs from inside its message box, which is then dismissed.
    void InsideTheBox(std::function<void()> during) {
        // The slot is chosen before the check box is set, because setting the check is what loads
        // the picture of the current slot and brings up the box.
        host->SetTrack(start, kTrackSlot, kBadSlot, false);
        InsideNextModal nested(
            kBoxTitle,
            [&](HWND box) {
                // Text, owner and the enabled state are read here because the box is gone, and the
                // settings window enabled again, by the time SetCheck returns.
                boxText = FirstStaticText(box);
                boxOwner = GetWindow(box, GW_OWNER);
                settingsEnabledDuringBox = IsWindowEnabled(SettingsWindow()) != FALSE;
                during();
            },
            PressOk);
        // Blocks in the box's message loop until the box is dismissed, so nested has to exist
        // before this call, and Ran is settled after it.
        host->SetCheck(start, kCheckBitmap, 1);
        ASSERT_TRUE(nested.Ran()) << "no message box";
    }

    // Rectangle mode as a whole, or mask mode with the good picture at words 7 x 8.
    void ExpectWhole(const char* why) const {
        const RangeStateBlock* range = QueryRangeState(start);
        ASSERT_NE(range, nullptr) << why;
        const BmpPicture* picture = Track(kTrackSlot) == kGoodSlot ? &good : nullptr;
        ExpectWholeMode(*start, *range, picture, "good.bmp", why);
    }

    // Mask mode on the good slot and one frame through start, invert, apply against the model.
    void OrdinaryRound() {
        host->SetTrack(start, kTrackSlot, kGoodSlot, false);
        host->SetCheck(start, kCheckBitmap, 1);
        ASSERT_EQ(start->checkValues[kCheckBitmap], 1);
        ExpectWhole("ordinary round");
        const std::vector<PixelYc> mask = ModelScaledMask(ModelDecodedPicture(good), good.width,
                                                          int32_t(good.rows.size()), Track(kTrackWidth),
                                                          Track(kTrackHeight));
        ModelRegion region;
        region.x = Track(kTrackX), region.y = Track(kTrackY), region.width = Track(kTrackWidth),
        region.height = Track(kTrackHeight);
        region.keepInside = start->checkValues[kCheckInsideOnly] != 0;
        region.mask = &mask;
        HostFrame frame(9, 6, 10, 6);
        FillUsualPixels(frame, 3);
        EXPECT_TRUE(ChainMatchesModel(*host, frame, region)) << "ordinary round";
        EXPECT_TRUE(HeapsValid());
    }

    std::string folder, goodPath;
    BmpPicture good;
    // The starting values of these three are ones the tests reject, so a callback that never ran
    // cannot pass for a good box.
    std::string boxText;
    HWND boxOwner = nullptr;
    bool settingsEnabledDuringBox = true;
};

class InsideTheMessageBox : public NestedCalls, public ::testing::WithParamInterface<NestedCallCase> {};

TEST_P(InsideTheMessageBox, LeavesTheFilterWholeAndTheNextRoundWorks) {
    const NestedCallCase& c = GetParam();
    InsideTheBox([&] {
        if (!c.showsAnotherBox) return c.during(*host, start);
        // The nested load of the bad file shows a second box: dismissed from inside the first.
        InsideNextModal inner(kBoxTitle, [](HWND) {}, PressOk);
        c.during(*host, start);
    });
    EXPECT_EQ(boxText, kBadFormat);
    EXPECT_EQ(boxOwner, SettingsWindow()) << "the box belongs to the settings window";
    EXPECT_FALSE(settingsEnabledDuringBox) << "the settings window is disabled while the box is up";
    EXPECT_TRUE(IsWindowEnabled(SettingsWindow()));
    EXPECT_TRUE(HeapsValid());
    // What the check box should show once the outer load has been refused and the nested call has
    // had its effect; each case states its own value.
    EXPECT_EQ(start->checkValues[kCheckBitmap], c.checkAfter);
    ExpectWhole(c.name);
    OrdinaryRound();
}

// The cases both hosts run, and a repaint of the real window, which only wine has.
std::vector<NestedCallCase> WineCases() {
    std::vector<NestedCallCase> cases = NestedCallCases();
    cases.push_back({.name = "Repaint",
                     .during =
                         [](Host&, HostedFilter* start) {
                             RedrawWindow(SettingsWindowOf(start), nullptr, nullptr,
                                          RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                         },
                     .showsAnotherBox = false,
                     .checkAfter = 0});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Calls, InsideTheMessageBox, ::testing::ValuesIn(WineCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NestedCalls, ExitFilterInsideTheMessageBoxLeavesNothingAndAStartAgainWorks) {
    // The filter ends while its own handling of the check box still waits for the message box, so
    // that code resumes in a filter that has already exited. It must not bring back state that the
    // exit has cleared.
    InsideTheBox([&] { start->record.exitFilter(&start->record); });
    EXPECT_TRUE(HeapsValid());
    const int32_t* words = Words();
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words[9], 0);
    EXPECT_EQ(words[10], 0);
    // Only the filter's exit function was called, with the library still loaded, so initialising
    // it again is enough for a full round.
    host->InitFilter(start);
    OrdinaryRound();
}

TEST_F(NestedCalls, InsideTheFileDialogSettingsFramesASecondClickAndExit) {
    HWND panel = PanelOf(SettingsWindow());
    ASSERT_NE(panel, nullptr);
    host->SetTrack(start, kTrackSlot, 5);
    int dialogsDuring = 0;
    {
        InsideNextModal nested(
            kOpenTitle,
            [&](HWND) {
                host->SetTrack(start, kTrackSlot, 7);
                HostFrame frame(9, 6, 10, 6);
                host->RunChain(frame);
                // A second click while the dialog is open opens nothing.
                SendMessageA(panel, WM_COMMAND, MAKEWPARAM(IDC_SELECT_FILE_BUTTON, BN_CLICKED), 0);
                dialogsDuring = 1;
            },
            [&](HWND dialog) { TypePathAndConfirm(dialog, goodPath); });
        SendMessageA(panel, WM_COMMAND, MAKEWPARAM(IDC_SELECT_FILE_BUTTON, BN_CLICKED), 0);
        ASSERT_TRUE(nested.Ran()) << "no file dialog";
    }
    EXPECT_EQ(dialogsDuring, 1);
    char label[64] = {};
    GetWindowTextA(GetDlgItem(panel, IDC_SLOT_LABEL), label, sizeof label);
    EXPECT_STREQ(label, "7:good.bmp") << "the pick goes to the slot current when the dialog closes";
    EXPECT_TRUE(HeapsValid());

    // ExitFilter while the dialog is open: the panel goes, the late pick is dropped, nothing crashes.
    {
        InsideNextModal nested(
            kOpenTitle, [&](HWND) { start->record.exitFilter(&start->record); },
            [&](HWND dialog) { TypePathAndConfirm(dialog, folder + "\\late.bmp"); });
        SendMessageA(panel, WM_COMMAND, MAKEWPARAM(IDC_SELECT_FILE_BUTTON, BN_CLICKED), 0);
        ASSERT_TRUE(nested.Ran()) << "no file dialog";
    }
    EXPECT_EQ(PanelOf(SettingsWindow()), nullptr);
    std::string saved;
    ASSERT_TRUE(start->store->Load("BmpFileName7", &saved));
    EXPECT_EQ(saved, "good.bmp");
    EXPECT_TRUE(HeapsValid());
    host->InitFilter(start);
    OrdinaryRound();
}
// ExitFilter and InitFilter delivered inside the real file dialog's loop, in both orders: a library
// running again when the dialog closes takes the pick into the slot CurrentSlot names then, shown
// in its new panel; one that ended drops it.
TEST_F(NestedCalls, ARestartInsideTheFileDialogIsFollowedByWhatTheLibraryIsThen) {
    for (bool exitFirst : {true, false}) {
        const char* order = exitFirst ? "ExitFilter, InitFilter" : "InitFilter, ExitFilter";
        if (!exitFirst) chain.reset(), SetUp();  // a new chain, the library as the last one left it
        HWND panel = PanelOf(SettingsWindow());
        ASSERT_NE(panel, nullptr) << order;
        host->SetTrack(start, kTrackSlot, 5);
        {
            InsideNextModal nested(
                kOpenTitle,
                [&](HWND) {
                    if (exitFirst) {
                        start->record.exitFilter(&start->record);
                        host->InitFilter(start);
                        host->SetTrack(start, kTrackSlot, 6);
                    } else {
                        host->InitFilter(start);
                        start->record.exitFilter(&start->record);
                    }
                },
                [&](HWND dialog) { TypePathAndConfirm(dialog, goodPath); });
            SendMessageA(panel, WM_COMMAND, MAKEWPARAM(IDC_SELECT_FILE_BUTTON, BN_CLICKED), 0);
            ASSERT_TRUE(nested.Ran()) << order << ": no file dialog";
        }
        EXPECT_TRUE(HeapsValid()) << order;
        HWND now = PanelOf(SettingsWindow());
        if (exitFirst) {
            ASSERT_NE(now, nullptr) << order;
            char label[64] = {};
            GetWindowTextA(GetDlgItem(now, IDC_SLOT_LABEL), label, sizeof label);
            EXPECT_STREQ(label, "6:good.bmp") << order << ": the slot CurrentSlot names once the dialog is closed";
            start->record.exitFilter(&start->record);
            std::string saved;
            ASSERT_TRUE(start->store->Load("BmpFileName6", &saved));
            EXPECT_EQ(saved, "good.bmp") << order;
            host->InitFilter(start);
        } else {
            EXPECT_EQ(now, nullptr) << order << ": the library ended, its panel with it";
            std::string saved;
            ASSERT_TRUE(start->store->Load("BmpFileName5", &saved));
            EXPECT_EQ(saved, "") << order << ": the pick came too late to be saved";
            host->InitFilter(start);
        }
        OrdinaryRound();
    }
}

// The same inside the message box of a file that is no BMP: a library running again when the box
// closes goes on, the refused file leaves it in rectangle mode and the window is redrawn to show
// that; one that ended does nothing more.
TEST_F(NestedCalls, ARestartInsideTheMessageBoxIsFollowedByWhatTheLibraryIsThen) {
    for (bool exitFirst : {true, false}) {
        const char* order = exitFirst ? "ExitFilter, InitFilter" : "InitFilter, ExitFilter";
        if (!exitFirst) chain.reset(), SetUp();
        host->SetTrack(start, kTrackSlot, kGoodSlot, false);
        host->SetCheck(start, kCheckBitmap, 1);
        ASSERT_NE(Words()[10], 0) << order << ": a mask from the good slot";
        const int redraws = start->redrawCount;
        InsideTheBox([&] {
            if (exitFirst) {
                start->record.exitFilter(&start->record);
                host->InitFilter(start);
            } else {
                host->InitFilter(start);
                start->record.exitFilter(&start->record);
            }
        });
        EXPECT_TRUE(HeapsValid()) << order;
        EXPECT_EQ(Words()[9], 0) << order;
        EXPECT_EQ(Words()[10], 0) << order;
        if (exitFirst) {
            EXPECT_EQ(start->redrawCount, redraws + 1) << order << ": the window shows the mode";
            EXPECT_EQ(start->checkValues[kCheckBitmap], 0) << order;
            ExpectWhole(order);
        } else {
            EXPECT_EQ(start->redrawCount, redraws) << order << ": nothing to redraw after the exit";
            host->InitFilter(start);
        }
        OrdinaryRound();
    }
}
}  // namespace
