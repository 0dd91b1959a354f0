// The library's only export.
#include "start/start_callbacks.h"
#include "pair/plugin_export.h"

// Hands the host the table from StartFilterTable; extern "C" keeps C++ mangling off the name.
PLUGIN_EXPORT FilterTable* HOST_CALL GetFilterTable() { return StartFilterTable(); }
