// The library's only export.
#include "start/start_callbacks.h"

#if defined(_WIN32)
#define PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Hands the host the table from StartFilterTable; extern "C" keeps C++ mangling off the name.
PLUGIN_EXPORT FilterTable* HOST_CALL GetFilterTable() { return StartFilterTable(); }
