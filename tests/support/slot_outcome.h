// What a slot's file came to after InitFilter and a tick of check box 2, as both runners
// of the input-order cases read it: natively from the library's state, under wine from
// the real settings window and the block the apply filter reads.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "testhost/emulator/colour_conversion.h"

struct SlotOutcome {
    bool keptInSlot = false;  // the slot held the path after InitFilter (and the pick)
    int32_t bitmapCheck = -1;
    bool maskBuilt = false;
    int16_t maskY = 0;
    size_t boxes = 0;             // message boxes shown
    bool rectangleNames = false;  // check boxes 0 and 2 named as in rectangle mode
};

// The Y of a grey of this level, as the host converts it.
inline int16_t GreyY(uint32_t level) {
    return RgbToYc(PixelRgb{uint8_t(level), uint8_t(level), uint8_t(level)}).y;
}

// The file's own mask, from a one-grey picture of this level, and no box.
inline void ExpectOwnMask(const SlotOutcome& outcome, uint32_t level) {
    EXPECT_EQ(outcome.bitmapCheck, 1);
    ASSERT_TRUE(outcome.maskBuilt);
    EXPECT_EQ(outcome.maskY, GreyY(level)) << "a mask from another file";
    EXPECT_EQ(outcome.boxes, 0u);
}

// Mask mode ends quietly: the rectangle again, no box.
inline void ExpectNoMask(const SlotOutcome& outcome) {
    EXPECT_EQ(outcome.bitmapCheck, 0);
    EXPECT_FALSE(outcome.maskBuilt);
    EXPECT_TRUE(outcome.rectangleNames);
    EXPECT_EQ(outcome.boxes, 0u);
}
