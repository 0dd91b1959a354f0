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
constexpr int32_t kX = 1, kY = 1, kWidth = 6, kHeight = 3;

bool HeapsValid() {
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
        host->SetTrack(start, kTrackSlot, kBadSlot, false);
        InsideNextModal nested(
            kBoxTitle,
            [&](HWND box) {
                boxText = FirstStaticText(box);
                boxOwner = GetWindow(box, GW_OWNER);
                settingsEnabledDuringBox = IsWindowEnabled(SettingsWindow()) != FALSE;
                during();
            },
            PressOk);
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

class InsideTheModalLoops : public NestedCalls, public ::testing::WithParamInterface<NestedLoopCase> {
protected:
    NestedLoopChain Chain() {
        NestedLoopChain chain{};
        chain.host = host;
        chain.start = start;
        chain.insideTheBox = [this](std::function<void()> during) { InsideTheBox(std::move(during)); };
        chain.insideTheDialog = [this](std::function<void()> during, const std::string& path) {
            HWND panel = PanelOf(SettingsWindow());
            ASSERT_NE(panel, nullptr);
            InsideNextModal nested(
                kOpenTitle, [&](HWND) { during(); }, [&](HWND dialog) { TypePathAndConfirm(dialog, path); });
            SendMessageA(panel, WM_COMMAND, MAKEWPARAM(IDC_SELECT_FILE_BUTTON, BN_CLICKED), 0);
            ASSERT_TRUE(nested.Ran()) << "no file dialog";
        };
        chain.pressButton = [this] {
            SendMessageA(PanelOf(SettingsWindow()), WM_COMMAND, MAKEWPARAM(IDC_SELECT_FILE_BUTTON, BN_CLICKED), 0);
        };
        chain.label = [this] {
            char label[64] = {};
            GetWindowTextA(GetDlgItem(PanelOf(SettingsWindow()), IDC_SLOT_LABEL), label, sizeof label);
            return std::string(label);
        };
        chain.panelExists = [this] { return PanelOf(SettingsWindow()) != nullptr; };
        chain.range = [this] { return QueryRangeState(start); };
        chain.goodPath = goodPath;
        chain.latePath = folder + "\\late.bmp";
        chain.ordinaryRound = [this](const char*) { OrdinaryRound(); };
        chain.heapsValid = HeapsValid;
        return chain;
    }
};

TEST_P(InsideTheModalLoops, LeaveTheFilterWholeOrEnded) {
    NestedLoopChain chain = Chain();
    GetParam().run(chain);
}

INSTANTIATE_TEST_SUITE_P(Loops, InsideTheModalLoops, ::testing::ValuesIn(NestedLoopCases()),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
