// On Windows a settings window is a real tool window with a small caption and a
// dialog frame, holding a track bar per track and a check box per check box.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "testhost/emulator/host.h"
#include "testhost/emulator/settings_layout.h"
#include "testhost/emulator/settings_window.h"

namespace {
constexpr char kWindowClass[] = "VelmoraHostSettingsWindow";
constexpr int kTrackBarIdBase = 100;
// Check box i has id 200 + i, which WM_COMMAND turns back into i; track bars are recognised by
// their handle instead.
constexpr int kCheckBoxIdBase = 200;

// Owned by the filter through windowState, from CreateSettingsWindow to DestroySettingsWindow.
// Element i of each track vector belongs to track i, and likewise for the check boxes.
struct WindowControls {
    Host* host = nullptr;
    std::vector<HWND> trackNames, trackBars, trackValues, checkBoxes;
    // While set, the procedure ignores control notifications, so values written by the host are
    // not taken for user input.
    bool refreshing = false;
};

// Null before CreateSettingsWindow attaches the filter and after DestroySettingsWindow detaches
// it; messages in those phases skip the filter and the controls.
HostedFilter* FilterOfWindow(HWND window) {
    return reinterpret_cast<HostedFilter*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// The filter sees each message before the host acts on it, and its return value is not used, so it
// cannot suppress the handling below.
LRESULT CALLBACK SettingsWindowProcedure(HWND window, UINT message, WPARAM firstParam, LPARAM secondParam) {
    HostedFilter* filter = FilterOfWindow(window);
    if (filter && filter->record.handleWindowMessage)
        filter->record.handleWindowMessage(window, message, firstParam, secondParam, nullptr, &filter->record);
    auto* controls = filter ? static_cast<WindowControls*>(filter->windowState) : nullptr;
    if (controls && !controls->refreshing) {
        if (message == WM_HSCROLL) {
            for (size_t i = 0; i < controls->trackBars.size(); ++i) {
                if (HWND(secondParam) != controls->trackBars[i]) continue;
                // The position is asked from the bar because WM_HSCROLL carries it only for thumb
                // messages. Comparing first avoids a second updateSettings when the closing
                // notification of a drag repeats a value already stored.
                int32_t value = int32_t(SendMessageA(controls->trackBars[i], TBM_GETPOS, 0, 0));
                if (value != filter->trackValues[i]) controls->host->SetTrack(filter, int(i), value);
            }
        } else if (message == WM_COMMAND && HIWORD(firstParam) == BN_CLICKED) {
            // Id 203 gives index 3; ids below the base give a negative index and are ignored.
            int index = int(LOWORD(firstParam)) - kCheckBoxIdBase;
            if (index >= 0 && size_t(index) < controls->checkBoxes.size()) {
                // An automatic check box has already toggled when the click is reported, so this
                // reads the new state.
                bool checked = SendMessageA(controls->checkBoxes[size_t(index)], BM_GETCHECK, 0, 0) == BST_CHECKED;
                controls->host->SetCheck(filter, index, checked ? 1 : 0);
            }
        }
    }
    // Returning here keeps DefWindowProcA from destroying the window, which would leave the record
    // with a dead handle.
    if (message == WM_CLOSE) {
        ShowWindow(window, SW_HIDE);  // the host keeps the window until the filter is unloaded
        return 0;
    }
    return DefWindowProcA(window, message, firstParam, secondParam);
}

// Runs its body once per process, since a class name can be registered only once per module. The
// common controls have to be initialised before a track bar is created.
void RegisterWindowClass() {
    static bool registered = false;
    if (registered) return;
    INITCOMMONCONTROLSEX common{sizeof common, ICC_BAR_CLASSES};
    InitCommonControlsEx(&common);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = SettingsWindowProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // A class brush may be given as a system colour index plus one.
    windowClass.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassA(&windowClass);
    registered = true;
}

// For a child window the menu argument carries the control id; the labels, which are never looked
// up, pass 0.
HWND MakeControl(HWND parent, const char* windowClass, const char* text, DWORD style, int x, int y, int width,
                 int height, int id) {
    HWND control = CreateWindowExA(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr),
                                   nullptr);
    // Without this message the control would draw in the old system font.
    SendMessageA(control, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    return control;
}
}  // namespace

WindowHandle CreateSettingsWindow(Host* host, HostedFilter* filter) {
    RegisterWindowClass();
    const FilterTable& table = filter->record;
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const DWORD extendedStyle = WS_EX_TOOLWINDOW;
    // The layout measures the client area: two tracks and one check box give 12 + 56 + 22 = 90
    // pixels. AdjustWindowRectEx grows the rectangle by frame and caption, moving left and top
    // below zero, so the window size is taken as differences.
    RECT outer{0, 0, SettingsLayout::kClientWidth, SettingsLayout::ClientHeight(table)};
    AdjustWindowRectEx(&outer, style, FALSE, extendedStyle);
    HWND window = CreateWindowExA(extendedStyle, kWindowClass, table.name ? table.name : "", style, CW_USEDEFAULT,
                                  CW_USEDEFAULT, outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (!window) return nullptr;

    auto* controls = new WindowControls;
    controls->host = host;
    controls->refreshing = true;
    for (int i = 0; i < table.trackCount; ++i) {
        const int top = SettingsLayout::TrackRowTop(i);
        // The columns fit the 360-pixel client width: name from 6 to 76, bar from 80 to 300, value
        // from 304 to 352.
        controls->trackNames.push_back(MakeControl(window, "STATIC", table.trackNames[i], SS_LEFT, 6, top + 4, 70, 18, 0));
        HWND bar = MakeControl(window, TRACKBAR_CLASSA, "", TBS_HORZ | TBS_NOTICKS, 80, top, 220, 24,
                               kTrackBarIdBase + i);
        SendMessageA(bar, TBM_SETRANGEMIN, FALSE, table.trackLowerBounds ? table.trackLowerBounds[i] : 0);
        SendMessageA(bar, TBM_SETRANGEMAX, FALSE, table.trackUpperBounds ? table.trackUpperBounds[i] : 0);
        controls->trackBars.push_back(bar);
        controls->trackValues.push_back(MakeControl(window, "STATIC", "0", SS_RIGHT, 304, top + 4, 48, 18, 0));
    }
    for (int i = 0; i < table.checkCount; ++i) {
        controls->checkBoxes.push_back(MakeControl(window, "BUTTON", table.checkNames[i], BS_AUTOCHECKBOX | WS_TABSTOP,
                                                   12, SettingsLayout::CheckRowTop(table, i), 330, 20,
                                                   kCheckBoxIdBase + i));
    }
    // The controls are attached before the user data that leads to them, so messages sent while
    // the window was being built went to default handling, and the procedure first meets the
    // filter with all its controls in place.
    filter->windowState = controls;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(filter));
    // Adopt stores the returned handle as well, but messages forwarded during the refresh below
    // may need it in the record already.
    filter->record.settingsWindow = window;
    controls->refreshing = false;
    RefreshSettingsWindow(filter);
    return window;
}

// Detaches the filter first, so the messages sent by DestroyWindow reach neither the filter nor
// the controls about to be deleted. The child controls go with their parent. Also works when no
// window was created.
void DestroySettingsWindow(HostedFilter* filter) {
    HWND window = static_cast<HWND>(filter->record.settingsWindow);
    if (window) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
    delete static_cast<WindowControls*>(filter->windowState);
    filter->windowState = nullptr;
    filter->record.settingsWindow = nullptr;
}

void RefreshSettingsWindow(HostedFilter* filter) {
    auto* controls = static_cast<WindowControls*>(filter->windowState);
    // There are no controls if the window could not be created; the values still change, they are
    // just not shown.
    if (!controls) return;
    controls->refreshing = true;
    const FilterTable& table = filter->record;
    for (size_t i = 0; i < controls->trackBars.size(); ++i) {
        SetWindowTextA(controls->trackNames[i], table.trackNames[i]);
        SendMessageA(controls->trackBars[i], TBM_SETPOS, TRUE, filter->trackValues[i]);
        SetWindowTextA(controls->trackValues[i], std::to_string(filter->trackValues[i]).c_str());
    }
    // Names are re-read from the record's array: the filter may have switched them.
    for (size_t i = 0; i < controls->checkBoxes.size(); ++i) {
        SetWindowTextA(controls->checkBoxes[i], table.checkNames[i]);
        SendMessageA(controls->checkBoxes[i], BM_SETCHECK, filter->checkValues[i] ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    controls->refreshing = false;
}

void ShowSettingsWindow(HostedFilter* filter) {
    HWND window = static_cast<HWND>(filter->record.settingsWindow);
    if (!window) return;
    // Shows the window without taking the focus from the active one; UpdateWindow then paints it
    // at once instead of waiting for the message loop.
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
}
