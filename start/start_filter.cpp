// The start filter's registration and its callbacks: the only code that names the
// library's state. Each reads the host's record, hands the core the parts of the
// state it works on, and writes back.
#include <string>

#include "host/host_services.h"
#include "pair/range_state_query.h"
#include "pair/start_controls.h"
#include "pair/start_filter_name.h"
#include "platform/platform.h"
#include "start/bitmap_slots.h"
#include "simd/kernel_level.h"
#include "start/control_values.h"
#include "start/file_select_panel.h"
#include "start/kernels/mask_preview.h"
#include "start/range_state_writer.h"
#include "start/start_callbacks.h"
#include "start/start_frame.h"
#include "start/start_library.h"
#include "start/start_settings.h"
#include "start/start_texts.h"

StartLibraryState StartLibrary;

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
    .name = kStartFilterName,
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
    ProcessStartFrame(StartLibrary.Range, StartLibrary.MaskPreviewRow, ReadControlValues(*record), edit, convert);
    return 1;
}

int32_t HOST_CALL StartHandleWindowMessage(WindowHandle, uint32_t message, uintptr_t firstParam, intptr_t, void*,
                                           FilterTable* record) {
    if (message != kRangeStateQuery || firstParam == 0) return 0;
    StartLibrary.Range.AnswerQuery(record->services->isFilterActive(record), firstParam);
    return 0;
}

// The row kernel for this CPU, the slots from the host's settings store, and the file-select panel.
int32_t HOST_CALL StartInitFilter(FilterTable* record) {
    StartLibrary.Ended = false;
    StartLibrary.MaskPreviewRow = SelectMaskPreviewRow(SupportedKernelLevel());
    LoadBitmapSlots(
        StartLibrary.BitmapSlots,
        [record](const char* key, std::string* value) {
            char buffer[kIniValueBufferSize] = {};
            if (!record->services->loadIniString(record, key, buffer, "")) return false;
            *value = buffer;
            return true;
        },
        PlatformPathExists);
    AddFileSelectPanel(StartLibrary, record->settingsWindow, record->moduleInstance);
    return 1;
}

// The slots back to the store, and everything the library holds released: the library is in
// the mode it was loaded in, so that a new InitFilter starts from there.
int32_t HOST_CALL StartExitFilter(FilterTable* record) {
    ++StartLibrary.ExitFilterCalls;
    StartLibrary.Ended = true;
    RemoveFileSelectPanel(StartLibrary);
    SaveBitmapSlots(StartLibrary.BitmapSlots, [record](const char* key, const char* value) {
        record->services->saveIniString(record, key, value);
    });
    ReturnToLoadedMode(StartLibrary, record->checkNames);
    return 1;
}

// UpdateSettings over the host's record, then the redraw.
int32_t HOST_CALL StartUpdateSettings(FilterTable* record) {
    const SettingsArrays arrays{record->trackValues, record->checkValues, record->checkNames};
    // After an ExitFilter delivered from a message box's loop there is nothing to show.
    if (UpdateStartSettings(StartLibrary, arrays, record->services->convertRgbToYc, record->settingsWindow))
        record->services->redrawSettingsWindow(record);
    return 1;
}
