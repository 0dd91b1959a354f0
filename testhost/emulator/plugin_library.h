// Loading a filter library and finding its GetFilterTable.
#pragma once

#include <string>

#include "host/filter_table.h"

using GetFilterTableFn = FilterTable*(HOST_CALL*)();

struct PluginLibrary {
    void* handle = nullptr;
    GetFilterTableFn getFilterTable = nullptr;
};

bool OpenPluginLibrary(const std::string& path, PluginLibrary* library);
void ClosePluginLibrary(PluginLibrary* library);
