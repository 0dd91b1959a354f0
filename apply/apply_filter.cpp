// The apply filter's registration and callbacks.
#include "apply/apply_callbacks.h"
#include "apply/apply_texts.h"
#include "apply/range_apply.h"
#include "apply/start_filter_lookup.h"

namespace {
FilterTable ApplyTable = {
    0x00140004,  // flags
    0,
    0,
    apply_texts::kFilterName,
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    0,
    nullptr,
    nullptr,
    ApplyProcessFrame,
    ApplyInitFilter,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    0,
    0,
    apply_texts::kInformation,
    0,
    0,
    nullptr,
    nullptr,
    nullptr,
    {},
};
}  // namespace

FilterTable* ApplyFilterTable() { return &ApplyTable; }

int32_t HOST_CALL ApplyInitFilter(FilterTable* record) {
    FindStartFilter(*record->services);
    return 1;
}

int32_t HOST_CALL ApplyProcessFrame(FilterTable* record, FrameInfo* frame) {
    if (!ApplyLibrary.StartFilterRecord) return 0;
    if (record->services->isFilterActive(ApplyLibrary.StartFilterRecord) == 0) return 1;
    // Ask on every frame and read only what this answer gives: a start library
    // unloaded since the last frame then leaves the pointer null instead of stale.
    ApplyLibrary.RangeStatePointer = QueryRangeState();
    if (!ApplyLibrary.RangeStatePointer) return 1;
    const RangeStateBlock& range = *ApplyLibrary.RangeStatePointer;
    if (range.preview != 0 || !range.snapshot) return 1;
    ApplyRange(range, ApplyFrame{frame->editBuffer, frame->width, frame->height, frame->maxWidth});
    return 1;
}
