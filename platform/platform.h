// The Win32 calls the plug-ins make, behind one thin interface so that the
// filter logic builds and runs on Windows and natively alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/filter_table.h"
#include "platform/file_reading.h"

// Memory another library of the same process may read in place (VirtualAlloc).
// Null when refused.
void* PlatformReserveSharedMemory(size_t bytes);
void PlatformReleaseSharedMemory(void* block);

// Synchronous delivery to a window's procedure; a null window is harmless.
intptr_t PlatformSendMessage(WindowHandle window, uint32_t message, uintptr_t firstParam, intptr_t secondParam);

bool PlatformPathExists(const char* path);

// A message box with one OK button, modal to owner (null: to nothing). Its loop goes on
// dispatching the thread's messages, so host callbacks may run before it returns.
void PlatformShowMessage(WindowHandle owner, const char* caption, const char* text);

// The file-select panel: a child dialog from the library's resources. The window itself
// carries onCommand and its context, so every panel reaches the state that made it.
using PanelCommandHandler = void (*)(void* context, int controlId);
WindowHandle PlatformCreatePanel(ModuleHandle module, int templateId, WindowHandle parent,
                                 PanelCommandHandler onCommand, void* context);
// The window a panel sits in, while panel still names a live window of this process that
// PlatformCreatePanel made with this handler and context; null once it is gone.
WindowHandle PlatformLivePanelParent(WindowHandle panel, PanelCommandHandler onCommand, void* context);
bool PlatformGetClientSize(WindowHandle window, int32_t* width, int32_t* height);

struct DialogFrameMetrics {
    int32_t frameWidth;          // SM_CXDLGFRAME
    int32_t frameHeight;         // SM_CYDLGFRAME
    int32_t smallCaptionHeight;  // SM_CYSMCAPTION
};
DialogFrameMetrics PlatformGetDialogFrameMetrics();
void PlatformResizeWindow(WindowHandle window, int32_t outerWidth, int32_t outerHeight);
void PlatformMoveWindow(WindowHandle window, int32_t x, int32_t y);
void PlatformSetControlText(WindowHandle dialog, int controlId, const char* text);
void PlatformDestroyWindow(WindowHandle window);

struct OpenFileRequest {
    const char* title;
    const char* filter;  // "name|pattern||"
    const char* initialName;
    const char* defaultExtension;
    uint32_t flags;  // OFN_* bits
};
// Modal file-open dialog; true when confirmed with OK, then name (no directory) and full path.
bool PlatformAskOpenFile(const OpenFileRequest& request, std::string* name, std::string* path);
