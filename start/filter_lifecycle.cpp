// InitFilter and ExitFilter: the slots from and to the host's settings store,
// the file-select panel, and everything the library holds released at exit.
#include <string>

#include "host/host_services.h"
#include "platform/platform.h"
#include "start/bitmap_slots.h"
#include "start/file_select_panel.h"
#include "start/mask_builder.h"
#include "start/start_callbacks.h"
#include "start/start_state.h"

int32_t HOST_CALL StartInitFilter(FilterTable* record) {
    LoadBitmapSlots(
        [record](const char* key, std::string* value) {
            char buffer[kIniValueBufferSize] = {};
            if (!record->services->loadIniString(record, key, buffer, "")) return false;
            *value = buffer;
            return true;
        },
        PlatformPathExists);
    AddFileSelectPanel(record->settingsWindow, record->moduleInstance);
    return 1;
}

int32_t HOST_CALL StartExitFilter(FilterTable* record) {
    ++StartLibrary.ExitFilterCalls;
    RemoveFileSelectPanel();
    SaveBitmapSlots(
        [record](const char* key, const char* value) { record->services->saveIniString(record, key, value); });
    DropHeldBitmap();
    ReleaseSnapshotBuffer();
    ReleaseMaskBuffer();
    return 1;
}
