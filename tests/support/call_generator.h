// Host calls into the pair in a random order from a seed: InitFilter and ExitFilter,
// UpdateSettings, frames of changing size, window messages and the file button, with
// more calls nested inside the start filter's message box and file dialog; chains
// with the apply filter first, a decoy of the start filter's name first, a second
// start filter before or after; filters switched off; slot files replaced, deleted,
// grown or turned into folders while held; damaged settings stores; memory refused.
// After every call the state must be whole (whole_state.h), and every frame whose
// outcome the model knows must match it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "simd/kernel_level.h"

struct CallFigures {
    int operations = 0;   // top-level calls
    int nestedCalls = 0;  // calls made from inside a message box or the file dialog
    int frames = 0;       // frames through the chain, nested ones included
    int framesCompared = 0;
    int maskFrames = 0;  // of them, frames that met a MaskBuffer in the blend or the preview
    int messageBoxes = 0;
    int fileDialogs = 0;
    int picks = 0;              // files picked into a slot
    int predictedSettings = 0;  // UpdateSettings calls whose outcome was foretold and checked
    int masksVerified = 0;      // MaskBuffers compared with the reference decoder's scaling
    int fileChanges = 0;
    int restarts = 0;  // ExitFilter and InitFilter with the library loaded
    int scenes = 0;    // hosts, each with the libraries loaded anew
    uint64_t digest = 0;  // of every frame the chain left: one seed, one digest
    int faults = 0;
    std::string firstFault;  // with the calls that led to it
};

std::string DescribeCalls(const CallFigures& figures);

// How long and from which seed: VELMORA_CALLS_OPERATIONS and VELMORA_CALLS_SEED where set,
// else a short run from a fixed seed.
struct CallPlan {
    uint32_t seed;
    int operations;
};
CallPlan CallPlanFromEnvironment();

// One run in its own host, its files in folder, which no other run uses; the libraries are
// reset before and after, and the row kernels of level (or the highest below it that this
// CPU runs) are used after every InitFilter. VELMORA_CALLS_TRACE=1 prints every call as it
// is made.
class CallRunner {
public:
    CallRunner(const std::string& folder, uint32_t seed, KernelLevel level = SupportedKernelLevel());
    ~CallRunner();
    CallRunner(const CallRunner&) = delete;
    CallRunner& operator=(const CallRunner&) = delete;

    // One top-level call with all it runs nested, then the checks; false once a fault is found.
    bool Step();
    // The checks as after a top-level call; a fault found is reported in the figures.
    void CheckNow(const char* when);
    CallFigures Figures() const;

private:
    struct Driver;
    std::unique_ptr<Driver> driver_;
};

// operations top-level calls, stopping at the first fault.
CallFigures RunCalls(const std::string& folder, uint32_t seed, int operations,
                     KernelLevel level = SupportedKernelLevel());
