// Natively a settings window is a NativeWindow whose procedure forwards to the filter.
#include "testhost/native/native_system.h"
#include "testhost/emulator/host.h"
#include "testhost/emulator/settings_layout.h"
#include "testhost/emulator/settings_window.h"

namespace {
intptr_t ForwardToFilter(NativeWindow* window, uint32_t message, uintptr_t firstParam, intptr_t secondParam) {
    auto* filter = static_cast<HostedFilter*>(window->owner);
    if (filter && filter->record.handleWindowMessage)
        filter->record.handleWindowMessage(window, message, firstParam, secondParam, nullptr, &filter->record);
    return 0;
}
}  // namespace

WindowHandle CreateSettingsWindow(Host*, HostedFilter* filter) {
    NativeWindow* window = NativeSystemCreateWindow(nullptr, 0, ForwardToFilter, filter);
    if (!window) return nullptr;
    window->clientWidth = SettingsLayout::kClientWidth;
    window->clientHeight = SettingsLayout::ClientHeight(filter->record);
    window->frameWidth = 2 * 3;
    window->frameHeight = 2 * 3 + 17;  // dialog frames and a small caption, as the native metrics say
    return window;
}

void DestroySettingsWindow(HostedFilter* filter) {
    NativeSystemDestroyWindow(static_cast<NativeWindow*>(filter->record.settingsWindow));
    filter->record.settingsWindow = nullptr;
}

void RefreshSettingsWindow(HostedFilter*) {}
void ShowSettingsWindow(HostedFilter*) {}
