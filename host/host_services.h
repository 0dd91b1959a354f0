// The host's table of operations, reached through FilterTable::services.
// Only the operations the plug-ins use are named; the rest are host slots.
#pragma once

#include "host/filter_table.h"

using RedrawSettingsWindowFn = int32_t(HOST_CALL*)(FilterTable* record);
using IsFilterActiveFn = int32_t(HOST_CALL*)(FilterTable* record);
using ConvertRgbToYcFn = int32_t(HOST_CALL*)(PixelYc* destination, const PixelRgb* source, int32_t count);
using ConvertYcToRgbFn = int32_t(HOST_CALL*)(PixelRgb* destination, const PixelYc* source, int32_t count);
using LoadIniStringFn = int32_t(HOST_CALL*)(FilterTable* record, const char* key, char* buffer,
                                            const char* defaultText);
using SaveIniStringFn = int32_t(HOST_CALL*)(FilterTable* record, const char* key, const char* value);
using GetFilterByIndexFn = FilterTable*(HOST_CALL*)(int32_t index);

// LoadIniString writes into a buffer of this size; the size is not passed.
constexpr int kIniValueBufferSize = 4096;

// The table is 64 words of 4 bytes. The number in a hostSlots name is the byte offset of its first
// slot: 21 slots and redrawSettingsWindow fill bytes 0 to 87, so the next array is hostSlots88. To
// name another operation, split its array without changing the total: one at byte 92 leaves a
// single slot before it and one after it.
struct HostServices {
    void* hostSlots0[21];
    RedrawSettingsWindowFn redrawSettingsWindow;
    void* hostSlots88[3];
    IsFilterActiveFn isFilterActive;
    void* hostSlots104[4];
    ConvertRgbToYcFn convertRgbToYc;
    ConvertYcToRgbFn convertYcToRgb;
    void* hostSlots128[4];
    LoadIniStringFn loadIniString;
    SaveIniStringFn saveIniString;
    void* hostSlots152[3];
    GetFilterByIndexFn getFilterByIndex;
    void* hostSlots168[22];
};

// These offsets are the contract with the host. A wrong array length moves every member behind it,
// and a call would then go through another operation's pointer, so the build stops here instead.
static_assert(offsetof(HostServices, redrawSettingsWindow) == 84, "RedrawSettingsWindow");
static_assert(offsetof(HostServices, isFilterActive) == 100, "IsFilterActive");
static_assert(offsetof(HostServices, convertRgbToYc) == 120, "ConvertRgbToYc");
static_assert(offsetof(HostServices, convertYcToRgb) == 124, "ConvertYcToRgb");
static_assert(offsetof(HostServices, loadIniString) == 144, "LoadIniString");
static_assert(offsetof(HostServices, saveIniString) == 148, "SaveIniString");
static_assert(offsetof(HostServices, getFilterByIndex) == 164, "GetFilterByIndex");
