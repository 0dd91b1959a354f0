// The chain start, invert, apply in our host against the per-pixel model, and the
// case tables that the linked-in filters natively and the DLLs under wine both run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "pair/range_state.h"
#include "testhost/emulator/host.h"
#include "tests/support/range_model.h"

// X, Y, width and height of the start filter's region, each as the settings window sets it
// (notify: each followed by UpdateSettings).
void SetRegion(Host& host, HostedFilter* start, int32_t x, int32_t y, int32_t width, int32_t height,
               bool notify = true);

// Random pixels in the ranges a frame holds (Y 0 to 4096, Cb and Cr -512 to 511), the whole buffer.
void FillUsualPixels(HostFrame& frame, uint32_t seed);

// Runs the chain (start, invert, apply, each reporting 1) on frame and compares what it leaves with
// the model of region; a failure names the first pixel that differs.
::testing::AssertionResult ChainMatchesModel(Host& host, HostFrame& frame, const ModelRegion& region);

// Rectangle mode: a region against a frame of its own size and stride.
struct RectangleChainCase {
    const char* name;  // letters and digits: it names a test
    int32_t x, y, w, h;
    int32_t width, height, stride;
};
const std::vector<RectangleChainCase>& RectangleChainCases();

// The case's rectangle on the start filter, with check box 0 on and then off: a random frame from
// seed through the chain against the model each time.
void ExpectRectangleChainCase(Host& host, HostedFilter* start, const RectangleChainCase& c, uint32_t seed);

// A frame between a settings change and its UpdateSettings sees the state before the change, and
// UpdateSettings brings the new one.
struct CallOrderCase {
    const char* name;  // letters and digits: it names a test
    int32_t bitmap;    // check box 2 after the change
    int32_t width, height;
    bool frameFirst;  // a frame runs before UpdateSettings
};
const std::vector<CallOrderCase>& CallOrderCases();

struct MaskChainUnderTest {
    Host* host;
    HostedFilter* start;  // in mask mode, listed before the invert and the apply filter
    // The start filter's block as the apply filter reads it, through the settings window.
    std::function<const RangeStateBlock*()> range;
    // The mask the start filter should build at width x height from the current slot's picture.
    std::function<std::vector<PixelYc>(int32_t width, int32_t height)> maskModel;
};

// From mask mode: the case's width, height and check box 2 set without UpdateSettings, a frame first
// where the case says, then UpdateSettings and a frame; each frame, and each mask the block names,
// against the model of the one state it should see.
void ExpectCallOrderCase(const MaskChainUnderTest& chain, const CallOrderCase& c);
