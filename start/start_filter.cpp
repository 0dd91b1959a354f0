// The start filter's registration and its frame and message callbacks.
#include "host/host_services.h"
#include "pair/range_state_query.h"
#include "pair/start_controls.h"
#include "start/frame_snapshot.h"
#include "start/start_callbacks.h"
#include "start/start_state.h"
#include "start/start_texts.h"

namespace {
using namespace start_controls;

// Every array in the order of start_controls' indices.
const char* TrackNames[kTrackCount] = {start_texts::kTrackX, start_texts::kTrackY, start_texts::kTrackWidth,
                                       start_texts::kTrackHeight, start_texts::kTrackSlot};
const int32_t TrackInitialValues[kTrackCount] = {};
const int32_t TrackLowerBounds[kTrackCount] = {};
const int32_t TrackUpperBounds[kTrackCount] = {1024, 720, 1024, 720, 100};

// The inside-only and bitmap names follow the mode at run time.
const char* CheckNames[kCheckCount] = {start_texts::kCheckInsideOnly, start_texts::kCheckPreview,
                                       start_texts::kCheckBitmap};
const int32_t CheckInitialValues[kCheckCount] = {1, 0, 0};

// Fields left out are 0 or null: the run-time ones are the host's to fill.
FilterTable StartTable = {
    .flags = 0x00040000,
    .name = start_texts::kFilterName,
    .trackCount = kTrackCount,
    .trackNames = TrackNames,
    .trackInitialValues = TrackInitialValues,
    .trackLowerBounds = TrackLowerBounds,
    .trackUpperBounds = TrackUpperBounds,
    .checkCount = kCheckCount,
    .checkNames = CheckNames,
    .checkInitialValues = CheckInitialValues,
    .processFrame = StartProcessFrame,
    .initFilter = StartInitFilter,
    .exitFilter = StartExitFilter,
    .updateSettings = StartUpdateSettings,
    .handleWindowMessage = StartHandleWindowMessage,
    .information = start_texts::kInformation,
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
