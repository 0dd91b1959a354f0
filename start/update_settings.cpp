// UpdateSettings: the mask builder over the host's record, then the redraw.
#include "host/host_services.h"
#include "start/frame_snapshot.h"
#include "start/mask_builder.h"
#include "start/start_callbacks.h"

int32_t HOST_CALL StartUpdateSettings(FilterTable* record) {
    const SettingsArrays arrays{record->trackValues, record->checkValues, record->checkNames};
    // After an ExitFilter delivered from a message box's loop there is nothing to show.
    if (UpdateStartSettings(arrays, record->services->convertRgbToYc, record->settingsWindow))
        record->services->redrawSettingsWindow(record);
    return 1;
}
