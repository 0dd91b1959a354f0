// The settings window the host gives each filter. Its procedure forwards every
// message to the filter's HandleWindowMessage before the default handling, so
// that a message one plug-in sends reaches the other before the send returns.
#pragma once

#include "host/filter_table.h"

struct HostedFilter;
class Host;

WindowHandle CreateSettingsWindow(Host* host, HostedFilter* filter);
void DestroySettingsWindow(HostedFilter* filter);
// Re-reads names and values from the record, as at RedrawSettingsWindow.
void RefreshSettingsWindow(HostedFilter* filter);
// Shows the window on screen (no-op natively).
void ShowSettingsWindow(HostedFilter* filter);
