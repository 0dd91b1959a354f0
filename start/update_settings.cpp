// UpdateSettings: the mask builder over the host's record, then the redraw.
#include "host/host_services.h"
#include "start/frame_snapshot.h"
#include "start/mask_builder.h"
#include "start/start_callbacks.h"

int32_t HOST_CALL StartUpdateSettings(FilterTable* record) {
    UpdateStartSettings(ReadStartSettings(*record), record->checkValues, record->checkNames,
                        record->services->convertRgbToYc);
    record->services->redrawSettingsWindow(record);
    return 1;
}
