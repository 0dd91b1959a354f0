// What the nested-call tests share, natively and under wine: the host callbacks
// delivered from inside the message box of a slot's file that is no BMP, the
// ExitFilter and the calls delivered from inside the modal loops, and the check that
// the start filter is wholly in one mode afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pair/range_state.h"
#include "testhost/emulator/host.h"
#include "tests/support/bmp_fixture.h"

namespace nested_calls {
// The slots both tests fill: a file that is no BMP, and a good picture.
constexpr int32_t kBadSlot = 1, kGoodSlot = 2;
// The good slot's picture: 3 x 2, 1 bit, black and white.
BmpPicture GoodPicture();
}  // namespace nested_calls

struct NestedCallCase {
    const char* name;                                        // letters and digits: it names a test
    std::function<void(Host& host, HostedFilter* start)> during;  // runs while the bad file's box is up
    bool showsAnotherBox;  // it loads the bad file again, whose box has to be answered too
    int32_t checkAfter;    // check box 2 once the outer call is back
};

// Each ends with a known mode: rectangle mode, or mask mode on the good slot.
const std::vector<NestedCallCase>& NestedCallCases();

// Rectangle mode as a whole (check box 2 off, the rectangle's names, no MaskBuffer, words 7 and 8
// the rectangle's edges), or mask mode as a whole: picture, the current slot's file named name,
// built at words 7 x 8. picture is null when the current slot holds no picture.
void ExpectWholeMode(const HostedFilter& start, const RangeStateBlock& range, const BmpPicture* picture,
                     const std::string& name, const char* why);

// One runner's start filter (in InitFilter's state, the bad and the good slot filled) and
// how that runner drives its modal loops and reads what they leave.
struct NestedLoopChain {
    Host* host;
    HostedFilter* start;
    // Check box 2 ticked on the bad slot: during runs inside its message box, which is then answered.
    std::function<void(std::function<void()> during)> insideTheBox;
    // The panel's button pressed: during runs while its file dialog is up, which then confirms path.
    std::function<void(std::function<void()> during, const std::string& path)> insideTheDialog;
    // The button pressed once more, from inside the dialog.
    std::function<void()> pressButton;
    std::function<std::string()> label;  // the panel's slot label
    std::function<bool()> panelExists;
    std::function<const RangeStateBlock*()> range;  // as the apply filter's query names it
    std::string goodPath;                           // the good slot's file, which the dialog accepts
    std::string latePath;                           // a file picked too late to be kept
    // Mask mode on the good slot, and the filter whole in it (under wine a frame through the pair too).
    std::function<void(const char* why)> ordinaryRound;
    // Where the runner can count them (natively): file dialogs opened so far.
    std::function<size_t()> dialogsOpened;
    // Where the runner can tell (natively): no held file and no memory left of the library.
    std::function<void(const char* why)> expectNothingHeld;
    // Where the runner can tell (under wine): the process's heaps are whole.
    std::function<bool()> heapsValid;
    // Where the runner can tell (natively): the library holds rectangle mode.
    std::function<bool()> inRectangleMode;
};

struct NestedLoopCase {
    const char* name;  // letters and digits: it names a test
    std::function<void(NestedLoopChain& chain)> run;
};
const std::vector<NestedLoopCase>& NestedLoopCases();
