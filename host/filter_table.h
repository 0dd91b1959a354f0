// Records that the host and the filter plug-ins exchange. Every byte position
// is fixed by the host; the static_asserts below pin them on every target.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define HOST_CALL __cdecl
#else
#define HOST_CALL
#endif

struct HostServices;
struct FilterTable;

// Window and module handles as the host passes them (HWND / HINSTANCE on Windows).
using WindowHandle = void*;
using ModuleHandle = void*;

struct PixelYc {
    int16_t y;   // 0 black .. 4096 white
    int16_t cb;  // 0 for grey
    int16_t cr;  // 0 for grey
};

struct PixelRgb {
    uint8_t b;
    uint8_t g;
    uint8_t r;
};

struct FrameInfo {
    int32_t hostField0;
    PixelYc* editBuffer;  // maxHeight rows of maxWidth pixels
    int32_t hostField8;
    int32_t width;
    int32_t height;
    int32_t maxWidth;   // row stride in pixels
    int32_t maxHeight;  // rows held by editBuffer
    int32_t hostFields28[9];
};

using ProcessFrameFn = int32_t(HOST_CALL*)(FilterTable* record, FrameInfo* frame);
using InitFilterFn = int32_t(HOST_CALL*)(FilterTable* record);
using ExitFilterFn = int32_t(HOST_CALL*)(FilterTable* record);
using UpdateSettingsFn = int32_t(HOST_CALL*)(FilterTable* record);
using HandleWindowMessageFn = int32_t(HOST_CALL*)(WindowHandle window, uint32_t message, uintptr_t firstParam,
                                                  intptr_t secondParam, void* fifth, FilterTable* record);

// Every field defaults to 0 or null, so that a table names only the fields it sets.
struct FilterTable {
    uint32_t flags = 0;
    int32_t hostField4 = 0;
    int32_t hostField8 = 0;
    const char* name = nullptr;
    int32_t trackCount = 0;
    const char** trackNames = nullptr;
    const int32_t* trackInitialValues = nullptr;
    const int32_t* trackLowerBounds = nullptr;
    const int32_t* trackUpperBounds = nullptr;
    int32_t checkCount = 0;
    const char** checkNames = nullptr;  // entries may be replaced at run time by the filter
    const int32_t* checkInitialValues = nullptr;
    ProcessFrameFn processFrame = nullptr;
    InitFilterFn initFilter = nullptr;
    ExitFilterFn exitFilter = nullptr;
    UpdateSettingsFn updateSettings = nullptr;
    HandleWindowMessageFn handleWindowMessage = nullptr;
    int32_t* trackValues = nullptr;  // run time, host-owned
    int32_t* checkValues = nullptr;  // run time, host-owned
    int32_t hostField76 = 0;
    int32_t hostField80 = 0;
    const char* information = nullptr;
    int32_t hostField88 = 0;
    int32_t hostField92 = 0;
    HostServices* services = nullptr;       // run time
    WindowHandle settingsWindow = nullptr;  // run time
    ModuleHandle moduleInstance = nullptr;  // run time
    int32_t hostFields108[8] = {};
};

static_assert(sizeof(void*) == 4, "the host runs plug-ins as 32-bit libraries");

static_assert(sizeof(PixelYc) == 6 && offsetof(PixelYc, y) == 0 && offsetof(PixelYc, cb) == 2 &&
                  offsetof(PixelYc, cr) == 4,
              "PixelYc layout");
static_assert(sizeof(PixelRgb) == 3 && offsetof(PixelRgb, b) == 0 && offsetof(PixelRgb, g) == 1 &&
                  offsetof(PixelRgb, r) == 2,
              "PixelRgb layout");

static_assert(offsetof(FrameInfo, editBuffer) == 4, "FrameInfo edit buffer");
static_assert(offsetof(FrameInfo, width) == 12, "FrameInfo width");
static_assert(offsetof(FrameInfo, height) == 16, "FrameInfo height");
static_assert(offsetof(FrameInfo, maxWidth) == 20, "FrameInfo maximum width");
static_assert(offsetof(FrameInfo, maxHeight) == 24, "FrameInfo maximum height");

static_assert(sizeof(FilterTable) == 140, "FilterTable is 35 words");
static_assert(offsetof(FilterTable, flags) == 0, "flag word");
static_assert(offsetof(FilterTable, name) == 12, "filter name");
static_assert(offsetof(FilterTable, trackCount) == 16, "track count");
static_assert(offsetof(FilterTable, trackNames) == 20, "track names");
static_assert(offsetof(FilterTable, trackInitialValues) == 24, "track initial values");
static_assert(offsetof(FilterTable, trackLowerBounds) == 28, "track lower bounds");
static_assert(offsetof(FilterTable, trackUpperBounds) == 32, "track upper bounds");
static_assert(offsetof(FilterTable, checkCount) == 36, "check count");
static_assert(offsetof(FilterTable, checkNames) == 40, "check names");
static_assert(offsetof(FilterTable, checkInitialValues) == 44, "check initial values");
static_assert(offsetof(FilterTable, processFrame) == 48, "ProcessFrame");
static_assert(offsetof(FilterTable, initFilter) == 52, "InitFilter");
static_assert(offsetof(FilterTable, exitFilter) == 56, "ExitFilter");
static_assert(offsetof(FilterTable, updateSettings) == 60, "UpdateSettings");
static_assert(offsetof(FilterTable, handleWindowMessage) == 64, "HandleWindowMessage");
static_assert(offsetof(FilterTable, trackValues) == 68, "track values");
static_assert(offsetof(FilterTable, checkValues) == 72, "check values");
static_assert(offsetof(FilterTable, information) == 84, "information string");
static_assert(offsetof(FilterTable, services) == 96, "HostServices");
static_assert(offsetof(FilterTable, settingsWindow) == 100, "settings window");
static_assert(offsetof(FilterTable, moduleInstance) == 104, "module instance");
