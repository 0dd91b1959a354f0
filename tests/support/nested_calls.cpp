#include "tests/support/nested_calls.h"

#include <gtest/gtest.h>

#include "pair/start_controls.h"
#include "start/start_texts.h"
#include "tests/support/mask_model.h"

using namespace start_controls;
using nested_calls::kGoodSlot;

BmpPicture nested_calls::GoodPicture() { return Picture(1, 3, {{1, 0, 1}, {0, 1, 0}}, {0x000000, 0xFFFFFF}); }

const std::vector<NestedCallCase>& NestedCallCases() {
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
                 host.SetTrack(start, kTrackSlot, kGoodSlot);
                 host.SetTrack(start, kTrackWidth, 3);
             },
         .showsAnotherBox = false,
         .checkAfter = 1},
        {.name = "FrameThroughThePair",
         .during =
             [](Host& host, HostedFilter*) {
                 HostFrame frame(9, 6, 10, 6);
                 host.RunChain(frame);
             },
         .showsAnotherBox = false,
         .checkAfter = 0},
    };
    return cases;
}

void ExpectWholeMode(const HostedFilter& start, const RangeStateBlock& range, const BmpPicture* picture,
                     const std::string& name, const char* why) {
    const int32_t* track = start.trackValues.data();
    const char* const* names = start.record.checkNames;
    if (start.checkValues[kCheckBitmap] == 0) {
        EXPECT_STREQ(names[kCheckInsideOnly], start_texts::kCheckInsideOnly) << why;
        EXPECT_STREQ(names[kCheckBitmap], start_texts::kCheckBitmap) << why;
        EXPECT_EQ(range.mask, nullptr) << why;
        EXPECT_EQ(range.right, track[kTrackX] + track[kTrackWidth]) << why;
        EXPECT_EQ(range.bottom, track[kTrackY] + track[kTrackHeight]) << why;
        return;
    }
    ASSERT_NE(picture, nullptr) << why << ": mask mode on slot " << track[kTrackSlot];
    EXPECT_STREQ(names[kCheckBitmap], name.c_str()) << why;
    EXPECT_STREQ(names[kCheckInsideOnly], start_texts::kCheckWhiteOnly) << why;
    ASSERT_EQ(range.right, track[kTrackWidth]) << why;
    ASSERT_EQ(range.bottom, track[kTrackHeight]) << why;
    ASSERT_NE(range.mask, nullptr) << why;
    const std::vector<PixelYc> expected = ModelScaledMask(
        ModelDecodedPicture(*picture), picture->width, int32_t(picture->rows.size()), range.right, range.bottom);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(range.mask[i].y, expected[i].y) << why << ": mask pixel " << i;
}
