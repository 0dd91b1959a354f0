// The library's only export.
#include "apply/apply_callbacks.h"
#include "pair/plugin_export.h"

PLUGIN_EXPORT FilterTable* HOST_CALL GetFilterTable() { return ApplyFilterTable(); }
