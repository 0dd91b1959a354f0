// The apply filter's callbacks, as the host calls them.
#pragma once

#include "host/filter_table.h"

int32_t HOST_CALL ApplyProcessFrame(FilterTable* record, FrameInfo* frame);
int32_t HOST_CALL ApplyInitFilter(FilterTable* record);

FilterTable* ApplyFilterTable();
