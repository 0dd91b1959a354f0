// What must hold of the two libraries' state whenever the host has control: one
// mode, the words describing the buffers, the buffers and the held file being all
// the memory there is, the slots, the panel and the apply filter's binding being
// what the calls so far made of them. The driver of the random calls keeps the
// expectations (ExpectedState) and asks after every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/filter_table.h"
#include "pair/range_state.h"
#include "start/bitmap/byte_reader.h"

// The rectangle words 5 to 8 describe in rectangle mode: the tracks of whoever published last.
struct ExpectedRectangle {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

struct ExpectedState {
    // From every frame's need and the memory allowed: a buffer is reserved only for a larger need.
    int32_t snapshotCapacity = -1;
    bool snapshotPresent = false;
    bool ended = false;  // ExitFilter ran and InitFilter has not run since
    // A host wrote track values past their bounds since the library was loaded: the mask's size
    // words may then be negative, which its readers take as no mask.
    bool unclampedTracks = false;

    // The current slot's name and path when the last UpdateSettings that ran to its end returned:
    // what mask mode names and holds. Unknown until the first since the library was loaded.
    bool settingsKnown = false;
    std::string settingsName, settingsPath;

    ExpectedRectangle rectangle;  // words 5 to 8 while in rectangle mode
    bool cornerKnown = false;     // words 5 and 6 while a MaskBuffer exists: the last frame's X and Y
    int32_t cornerX = 0, cornerY = 0;
    // Words 0 to 4: the last answer to RangeStateQuery, the last frame's check boxes 0 and 1 and its buffer.
    int32_t activity = 0, keepInside = 0, preview = 0, maxWidth = 0, maxHeight = 0;

    std::vector<std::string> slotNames = std::vector<std::string>(101), slotPaths = std::vector<std::string>(101);
    int32_t currentSlot = 0;
    bool panelExpected = false;
    WindowHandle panelParent = nullptr;  // the settings window the panel was added to
    bool dialogOpen = false;

    // A frame with check box 2 off published the rectangle while UpdateSettings had left mask mode
    // with no MaskBuffer: words 7 and 8 are that rectangle's until the next UpdateSettings.
    bool rectangleOverHeldFile = false;

    // The apply library's binding.
    const FilterTable* bound = nullptr;
    WindowHandle boundWindow = nullptr;

    // True when these bytes were, at some time, a usable BMP file at this path.
    std::function<bool(const std::string& path, ByteSpan bytes)> wasUsableAt;
    // What the native system held before the libraries were used: the buffers and the held file come on top.
    size_t sharedBlocksBefore = 0, sharedBytesBefore = 0, temporaryBlocksBefore = 0, temporaryBytesBefore = 0;
};

class WholeStateChecker {
public:
    // Every way in which the state differs from a whole one; nothing is added when it is whole.
    void Check(const ExpectedState& expected, std::vector<std::string>* faults);

    // The MaskBuffer's first right x bottom pixels when they are known to be right: the held file's
    // bytes decoded and scaled by the reference decoder, or, with no file held, the mask last so
    // verified. Null when there is no MaskBuffer or nothing says what it should hold.
    const std::vector<PixelYc>* KnownMask(std::vector<std::string>* faults);

    int MasksVerified() const { return masksVerified_; }

private:
    struct VerifiedMask {
        uint64_t bytesDigest = 0;
        size_t bytesSize = 0;
        int32_t width = -1, height = -1;
        std::vector<PixelYc> pixels;
    };
    VerifiedMask verified_;
    int masksVerified_ = 0;
};

// FNV-1a over bytes, for telling file versions and frames apart.
uint64_t DigestOf(const void* data, size_t size, uint64_t digest = 1469598103934665603ull);
