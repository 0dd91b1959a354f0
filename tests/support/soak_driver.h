// A long run of the pair in our host's chain (start, invert, apply): frame size,
// stride, region, mode, slot, check boxes, preview and the start filter's switch
// change at random from a fixed seed, and every frame is compared with the plain
// model. The same driver runs natively and with the real DLLs under wine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "pair/range_state.h"
#include "testhost/emulator/host.h"

struct SoakChain {
    Host* host;
    HostedFilter* start;  // listed first, then the filter in between, then the apply filter
    HostedFilter* between;
    HostedFilter* apply;
    // The start filter's answer to RangeStateQuery, through its settings window.
    const RangeStateBlock* (*queryRange)(HostedFilter* start);
    // Called after every frame, e.g. to sample the process's memory; may be empty.
    std::function<void()> afterFrame;
};

struct SoakFigures {
    int frames = 0;
    int maskModeFrames = 0;  // frames with a built mask in the apply filter's blend or the preview
    int previewFrames = 0;
    int startOffFrames = 0;
    int maskBuilds = 0;       // masks checked against the model after a settings change
    int64_t largestFramePixels = 0;  // maximum width x maximum height of a saved frame
    int64_t largestMaskPixels = 0;   // W x H of a built mask
    int refusedLoads = 0;  // loads of a file that exists but cannot be used, each with the message box
    int mismatches = 0;
    std::string firstMismatch;
};

// Writes the slots' BMP files into folder (separator included at its end), stores
// the slots in the start filter's settings, initialises every filter and runs the frames.
// The filters are not ended: the caller calls ExitFilter and checks what is left.
SoakFigures RunSoak(const SoakChain& chain, const std::string& folder, uint32_t seed, int frames);

std::string DescribeSoak(const SoakFigures& figures);

// How long and from which seed: VELMORA_SOAK_FRAMES and VELMORA_SOAK_SEED where set
// (a longer soak needs no edit), else 10000 frames from a fixed seed.
struct SoakPlan {
    uint32_t seed;
    int frames;
};
SoakPlan SoakPlanFromEnvironment();
