// UpdateSettings: rectangle mode only, until the mask builder is in place.
#include "host/host_services.h"
#include "start/frame_snapshot.h"
#include "start/start_callbacks.h"
#include "start/start_state.h"

int32_t HOST_CALL StartUpdateSettings(FilterTable* record) {
    const StartSettings settings = ReadStartSettings(*record);
    ReleaseMaskBuffer();
    RangeState.left = settings.x;
    RangeState.top = settings.y;
    RangeState.right = settings.x + settings.width;
    RangeState.bottom = settings.y + settings.height;
    record->services->redrawSettingsWindow(record);
    return 1;
}
