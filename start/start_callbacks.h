// The start filter's callbacks, as the host calls them.
#pragma once

#include "host/filter_table.h"

int32_t HOST_CALL StartProcessFrame(FilterTable* record, FrameInfo* frame);
int32_t HOST_CALL StartInitFilter(FilterTable* record);
int32_t HOST_CALL StartExitFilter(FilterTable* record);
int32_t HOST_CALL StartUpdateSettings(FilterTable* record);
int32_t HOST_CALL StartHandleWindowMessage(WindowHandle window, uint32_t message, uintptr_t firstParam,
                                           intptr_t secondParam, void* fifth, FilterTable* record);

// The static table, as GetFilterTable returns it.
FilterTable* StartFilterTable();
