// The apply filter's registration and its callbacks: the only code that names the
// library's state. Each reads the host's record, hands the core the parts of the
// state it works on, and writes back.
#include "apply/apply_callbacks.h"
#include "apply/apply_library.h"
#include "apply/apply_texts.h"
#include "apply/range_apply.h"
#include "apply/start_filter_lookup.h"
#include "simd/kernel_level.h"

namespace {
// No tracks, no check boxes, and only the frame and set-up callbacks: every
// field left out is 0 or null, the run-time ones for the host to fill.
FilterTable ApplyTable = {
    .flags = 0x00140004,
    .name = apply_texts::kFilterName,
    .processFrame = ApplyProcessFrame,
    .initFilter = ApplyInitFilter,
    .information = apply_texts::kInformation,
};
}  // namespace

ApplyLibraryState ApplyLibrary;

FilterTable* ApplyFilterTable() { return &ApplyTable; }

int32_t HOST_CALL ApplyInitFilter(FilterTable* record) {
    ApplyLibrary.Kernels = SelectApplyKernels(SupportedKernelLevel());
    FindStartFilter(ApplyLibrary, *record->services);
    return 1;
}

int32_t HOST_CALL ApplyProcessFrame(FilterTable* record, FrameInfo* frame) {
    if (!ApplyLibrary.StartFilterRecord) return 0;
    if (record->services->isFilterActive(ApplyLibrary.StartFilterRecord) == 0) return 1;
    // Ask on every frame and read only what this answer gives: a start library
    // unloaded since the last frame then gives no address instead of a stale one.
    const RangeStateBlock* rangeState = QueryRangeState(ApplyLibrary.StartFilterWindow);
    if (!rangeState) return 1;
    const RangeStateBlock& range = *rangeState;
    if (range.preview != 0 || !range.snapshot) return 1;
    ApplyRange(range, ApplyFrame{frame->editBuffer, frame->width, frame->height, frame->maxWidth},
               ApplyLibrary.Kernels);
    return 1;
}
