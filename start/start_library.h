// Everything the start library keeps between callbacks, in one place: RangeState
// and its buffers (their owner), the mode, the chosen row kernels, the slots and the
// panel, the held file and what the mask was built for. The one instance is defined
// beside the callbacks (start_filter.cpp), which alone name it and hand its parts down.
#pragma once

#include <cstdint>
#include <memory>

#include "host/filter_table.h"
#include "pair/range_state.h"
#include "start/bitmap/bitmap_file.h"
#include "start/bitmap/bitmap_layout.h"
#include "start/bitmap_slots.h"
#include "start/kernels/mask_preview.h"
#include "start/range_state_writer.h"

constexpr int kBitmapCheckLabelSize = 4096;  // terminator included

// Which region words 5 to 8 describe. The state holds the mode UpdateSettings last set (what
// the check-box names show); a frame takes its own from check box 2 as it reads it and the
// MaskBuffer (start_frame.cpp).
enum class RegionMode { Rectangle, Mask };

// The width and height the MaskBuffer was last built for from the held file.
struct BuiltMaskSize {
    int32_t width = 0, height = 0;
    bool operator==(const BuiltMaskSize&) const = default;
};

struct StartLibraryState {
    // RangeState, read in place by the apply library, with the SnapshotBuffer, the MaskBuffer
    // and their capacities: changed only through its members.
    RangeStateWriter Range;
    // The mode UpdateSettings last set; assigned only where it enters or leaves mask mode, and
    // back to rectangle mode by ExitFilter.
    RegionMode Mode = RegionMode::Rectangle;
    // Chosen for this CPU at InitFilter; the plain kernel until then.
    MaskPreviewRowFn MaskPreviewRow = MaskPreviewRowPlain;

    BitmapSlotArrays BitmapSlots;
    // The slot a picked file goes into and the slot label shows; follows track 4 while the panel exists.
    int32_t CurrentSlot = 0;
    WindowHandle FileSelectPanel = nullptr;
    bool FileDialogOpen = false;

    // The current slot's file, null while none is held; only a file that loaded and whose
    // picture can be read is ever held. Dropping it releases its bytes.
    std::unique_ptr<BitmapFile> HeldBitmap;
    BitmapLayout HeldLayout;  // of the held file
    // A new file counts as built for 0 x 0. Published as words 7 and 8 in mask mode.
    BuiltMaskSize MaskBuiltFor;
    // Check box 2's name while mask mode is on: a copy of the slot's file name.
    char BitmapCheckLabel[kBitmapCheckLabelSize] = {};

    // Counted so that a call that waited in a modal loop can tell what ran meanwhile.
    uint32_t UpdateSettingsCalls = 0;
    uint32_t ExitFilterCalls = 0;
    // Set by ExitFilter, cleared by InitFilter.
    bool Ended = false;
};

// True when an ExitFilter ran since ExitFilterCalls was exits and no InitFilter came after it.
inline bool EndedSince(const StartLibraryState& state, uint32_t exits) {
    return state.ExitFilterCalls != exits && state.Ended;
}

// The library's state; only the callbacks name it.
extern StartLibraryState StartLibrary;
