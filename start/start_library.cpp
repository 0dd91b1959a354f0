#include "start/start_library.h"

#include "start/mask_builder.h"
#include "start/start_callbacks.h"
#include "start/start_state.h"
#include "start/start_texts.h"

StartLibraryState StartLibrary;

void ResetStartLibraryState() {
    ReleaseSnapshotBuffer();
    ReleaseMaskBuffer();
    DropHeldBitmap();
    StartLibrary = StartLibraryState{};
    FilterTable* table = StartFilterTable();
    table->checkNames[0] = start_texts::kCheckInsideOnly;
    table->checkNames[2] = start_texts::kCheckBitmap;
}
