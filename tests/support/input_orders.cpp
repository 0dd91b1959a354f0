#include "tests/support/input_orders.h"

#include <gtest/gtest.h>

#include "pair/start_controls.h"
#include "testhost/emulator/builtin_filters.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/range_model.h"
#include "tests/support/slot_outcome.h"

using namespace start_controls;

namespace {
std::vector<PixelYc> Patterned(const HostFrame& frame) {
    std::vector<PixelYc> pixels(frame.pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = PixelYc{int16_t(200 + 53 * i), int16_t(int(i % 5) * 40 - 80), int16_t(30 - int(i))};
    return pixels;
}

// 1 x 1, 24 bits, of one grey.
std::vector<uint8_t> Grey(uint32_t level) { return MakeBmp(Picture(24, 1, {{level * 0x010101u}})); }

// The rectangle at (1, 1), 3 x 2, on the start filter.
void SetRectangle(InputOrderChain& chain) {
    chain.host->SetTrack(chain.start, kTrackX, 1);
    chain.host->SetTrack(chain.start, kTrackY, 1);
    chain.host->SetTrack(chain.start, kTrackWidth, 3);
    chain.host->SetTrack(chain.start, kTrackHeight, 2);
}

// One frame through the chain against the model of that rectangle.
void ExpectRectangleChain(InputOrderChain& chain, const char* why) {
    HostFrame frame(6, 4, 8, 5);
    frame.pixels = Patterned(frame);
    const std::vector<PixelYc> saved = frame.pixels;
    EXPECT_EQ(chain.host->RunChain(frame), (std::vector<int32_t>{1, 1, 1})) << why;
    ModelRegion region;
    region.x = 1, region.y = 1, region.width = 3, region.height = 2;
    EXPECT_TRUE(SamePixels(frame.pixels, ModelApply(saved, ModelInvertFilter(saved, 6, 4, 8), 6, 4, 8, region)))
        << why;
}

// A frame that the apply filter alone runs: it reports 0 and leaves the frame as it came.
void ExpectApplyLeavesTheFrame(InputOrderChain& chain) {
    HostFrame frame(6, 4, 8, 5);
    frame.pixels = Patterned(frame);
    const std::vector<PixelYc> saved = frame.pixels;
    EXPECT_EQ(chain.host->ProcessFrame(chain.apply, frame), 0);
    EXPECT_TRUE(SamePixels(frame.pixels, saved));
}

// The MaskBuffer's first pixel's Y, or -1 when there is no MaskBuffer.
int32_t MaskY(InputOrderChain& chain) {
    const RangeStateBlock* range = chain.range();
    return range && range->mask ? range->mask[0].y : -1;
}

void ApplyFrameBeforeAnyInitFilter(InputOrderChain& chain) {
    ExpectApplyLeavesTheFrame(chain);
    HostFrame frame(6, 4, 8, 5);
    frame.pixels = Patterned(frame);
    const std::vector<PixelYc> saved = frame.pixels;
    // The whole chain, the start filter's frame before its InitFilter too: the filter between acts everywhere.
    EXPECT_EQ(chain.host->RunChain(frame), (std::vector<int32_t>{1, 1, 0}));
    EXPECT_TRUE(SamePixels(frame.pixels, ModelInvertFilter(saved, 6, 4, 8)));
    // Once both are set up, the next frames are limited as usual.
    chain.host->InitAll();
    SetRectangle(chain);
    ExpectRectangleChain(chain, "after InitFilter");
}

void ApplySecondInitFilter(InputOrderChain& chain) {
    chain.host->InitAll();
    SetRectangle(chain);
    chain.host->InitFilter(chain.apply);
    if (chain.bound) {
        EXPECT_EQ(chain.bound().record, &chain.start->record);
        EXPECT_EQ(chain.bound().window, chain.start->record.settingsWindow);
    }
    ExpectRectangleChain(chain, "bound again to the same start filter");
    // The start filter leaves the host; the next InitFilter finds none and frames pass untouched.
    chain.host->Unload(chain.start);
    chain.start = nullptr;
    chain.host->InitFilter(chain.apply);
    if (chain.bound) {
        EXPECT_EQ(chain.bound().record, nullptr);
        EXPECT_EQ(chain.bound().window, nullptr);
    }
    ExpectApplyLeavesTheFrame(chain);
}

// The second InitFilter reads the slots again but keeps the one panel: the window grows once.
void StartSecondInitFilter(InputOrderChain& chain) {
    Host& host = *chain.host;
    HostedFilter* start = chain.start;
    const std::string first = chain.folder + chain.separator + "first.bmp";
    const std::string second = chain.folder + chain.separator + "second.bmp";
    ASSERT_TRUE(WriteBytes(first, Grey(40)));
    ASSERT_TRUE(WriteBytes(second, Grey(200)));
    const WindowHandle window = start->record.settingsWindow;
    const int32_t heightBefore = chain.clientHeight(window);
    start->store->Save("BmpFileName0", "first.bmp");
    start->store->Save("BmpFilePath0", first);
    host.InitFilter(start);
    const std::vector<WindowHandle> panels = chain.panels();
    ASSERT_EQ(panels.size(), 1u);
    const int32_t heightAfterFirst = chain.clientHeight(window);
    EXPECT_EQ(heightAfterFirst, heightBefore + chain.clientHeight(panels[0]));
    EXPECT_EQ(chain.label(panels[0]), "0:first.bmp");
    host.SetTrack(start, kTrackWidth, 1, false);
    host.SetTrack(start, kTrackHeight, 1, false);
    host.SetCheck(start, kCheckBitmap, 1);
    EXPECT_EQ(MaskY(chain), GreyY(40));

    start->store->Save("BmpFileName0", "second.bmp");
    start->store->Save("BmpFilePath0", second);
    host.InitFilter(start);
    EXPECT_EQ(chain.panels(), panels);
    EXPECT_EQ(chain.clientHeight(window), heightAfterFirst);
    EXPECT_EQ(chain.label(panels[0]), "0:second.bmp");
    // The mask is the first file's until the next UpdateSettings loads the slot's new one.
    EXPECT_EQ(MaskY(chain), GreyY(40));
    host.UpdateSettings(start);
    EXPECT_EQ(MaskY(chain), GreyY(200));

    // The kept panel still picks into the current slot, and ExitFilter removes it.
    chain.pick(panels[0], first);
    EXPECT_EQ(chain.label(panels[0]), "0:first.bmp");
    host.ExitAll();
    EXPECT_TRUE(chain.panels().empty());
    if (chain.destroyed) {
        EXPECT_TRUE(chain.destroyed(panels[0]));
    }
    std::string stored;
    EXPECT_TRUE(start->store->Load("BmpFilePath0", &stored));
    EXPECT_EQ(stored, first);
}
}  // namespace

const std::vector<InputOrderCase>& InputOrderCases() {
    static const std::vector<InputOrderCase> cases = {
        {"TheApplyFiltersFrameBeforeAnyInitFilterReportsZeroAndLeavesTheFrame", ApplyFrameBeforeAnyInitFilter},
        {"TheApplyFiltersSecondInitFilterLooksTheStartFilterUpAgain", ApplySecondInitFilter},
        {"TheStartFiltersSecondInitFilterReadsTheSlotsAgainAndKeepsTheOnePanel", StartSecondInitFilter},
    };
    return cases;
}
