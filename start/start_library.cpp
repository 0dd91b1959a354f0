/*
 * Defines the library's one state object and its reset to load-time values.
 */
#include "start/start_library.h"

#include "pair/start_controls.h"
#include "start/mask_builder.h"
#include "start/start_callbacks.h"
#include "start/start_state.h"
#include "start/start_texts.h"

StartLibraryState StartLibrary;

void ResetStartLibraryState() {
    // Released before the assignment below, which would overwrite the buffers' addresses and leak
    // them.
    ReleaseSnapshotBuffer();
    ReleaseMaskBuffer();
    DropHeldBitmap();
    StartLibrary = StartLibraryState{};
    FilterTable* table = StartFilterTable();
    table->checkNames[start_controls::kCheckInsideOnly] = start_texts::kCheckInsideOnly;
    // Until here the name may point into the label just cleared.
    table->checkNames[start_controls::kCheckBitmap] = start_texts::kCheckBitmap;
}
