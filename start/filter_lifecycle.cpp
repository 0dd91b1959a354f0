// InitFilter and ExitFilter: buffers only, until the slots and panel are in place.
#include "start/start_callbacks.h"
#include "start/start_state.h"

int32_t HOST_CALL StartInitFilter(FilterTable*) { return 1; }

int32_t HOST_CALL StartExitFilter(FilterTable*) {
    ReleaseSnapshotBuffer();
    ReleaseMaskBuffer();
    return 1;
}
