// The start filter's registration and its frame and message callbacks.
#include "host/host_services.h"
#include "pair/range_state_query.h"
#include "start/frame_snapshot.h"
#include "start/start_callbacks.h"
#include "start/start_state.h"
#include "start/start_texts.h"

namespace {
const char* TrackNames[] = {start_texts::kTrackX, start_texts::kTrackY, start_texts::kTrackWidth,
                            start_texts::kTrackHeight, start_texts::kTrackSlot};
const int32_t TrackInitialValues[] = {0, 0, 0, 0, 0};
const int32_t TrackLowerBounds[] = {0, 0, 0, 0, 0};
const int32_t TrackUpperBounds[] = {1024, 720, 1024, 720, 100};

// Entries 0 and 2 follow the mode at run time.
const char* CheckNames[] = {start_texts::kCheckInsideOnly, start_texts::kCheckPreview, start_texts::kCheckBitmap};
const int32_t CheckInitialValues[] = {1, 0, 0};

FilterTable StartTable = {
    0x00040000,  // flags
    0,
    0,
    start_texts::kFilterName,
    5,
    TrackNames,
    TrackInitialValues,
    TrackLowerBounds,
    TrackUpperBounds,
    3,
    CheckNames,
    CheckInitialValues,
    StartProcessFrame,
    StartInitFilter,
    StartExitFilter,
    StartUpdateSettings,
    StartHandleWindowMessage,
    nullptr,
    nullptr,
    0,
    0,
    start_texts::kInformation,
    0,
    0,
    nullptr,
    nullptr,
    nullptr,
    {},
};
}  // namespace

FilterTable* StartFilterTable() { return &StartTable; }

int32_t HOST_CALL StartProcessFrame(FilterTable* record, FrameInfo* frame) {
    const EditFrame edit{frame->editBuffer, frame->width, frame->height, frame->maxWidth, frame->maxHeight};
    const ColourConversions convert{record->services->convertYcToRgb, record->services->convertRgbToYc};
    ProcessStartFrame(ReadStartSettings(*record), edit, convert);
    return 1;
}

int32_t HOST_CALL StartHandleWindowMessage(WindowHandle, uint32_t message, uintptr_t firstParam, intptr_t, void*,
                                           FilterTable* record) {
    if (message != kRangeStateQuery || firstParam == 0) return 0;
    AnswerRangeStateQuery(record->services->isFilterActive(record), firstParam);
    return 0;
}
