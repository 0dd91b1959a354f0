// Win32 platform layer: every Win32 call of the plug-ins (memory, windows, dialogs, files).
// Only the C runtime and the host's services are reached from elsewhere.
#include <windows.h>
#include <commdlg.h>
#include <io.h>

#include <cstdlib>
#include <vector>

#include "platform/platform.h"

namespace {
// The panel's handler and its context ride in the window's two user words, set right after
// creation: no command can come before, as nothing of the panel is clickable yet.
INT_PTR CALLBACK PanelProcedure(HWND panel, UINT message, WPARAM firstParam, LPARAM) {
    if (message != WM_COMMAND) return FALSE;
    const auto onCommand = reinterpret_cast<PanelCommandHandler>(GetWindowLongPtrA(panel, GWLP_USERDATA));
    if (onCommand) onCommand(reinterpret_cast<void*>(GetWindowLongPtrA(panel, DWLP_USER)), LOWORD(firstParam));
    return FALSE;  // default dialog handling always applies
}

HWND AsWindow(WindowHandle window) { return static_cast<HWND>(window); }
}  // namespace

void* PlatformReserveSharedMemory(size_t bytes) {
    if (bytes == 0) return nullptr;
    return VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void PlatformReleaseSharedMemory(void* block) {
    // MEM_RELEASE requires a size of 0 and the base address VirtualAlloc returned, and gives back
    // the whole reservation.
    if (block) VirtualFree(block, 0, MEM_RELEASE);
}

// malloc(0) may return null, which would read as a refusal, so an empty request asks for one byte.
// An empty file thus still gets a block.
void* PlatformAllocateTemporary(size_t bytes) { return std::malloc(bytes ? bytes : 1); }
void PlatformFreeTemporary(void* block) { std::free(block); }

intptr_t PlatformSendMessage(WindowHandle window, uint32_t message, uintptr_t firstParam, intptr_t secondParam) {
    if (!window) return 0;
    return SendMessageA(AsWindow(window), message, firstParam, secondParam);
}

FileReadResult PlatformReadWholeFile(const char* path, uint8_t** data, size_t* size) {
    *data = nullptr;
    *size = 0;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FileReadResult::CannotOpen;
    // A pipe or a device named as the file would wait in ReadFile: only files on disk are read.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return FileReadResult::CannotOpen;
    }
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(file, &length) || length.QuadPart > 0x7FFFFFFF) {
        CloseHandle(file);
        return length.QuadPart > 0x7FFFFFFF ? FileReadResult::NoMemory : FileReadResult::CannotOpen;
    }
    DWORD wanted = DWORD(length.QuadPart);
    auto* bytes = static_cast<uint8_t*>(PlatformAllocateTemporary(wanted));
    if (!bytes) {
        CloseHandle(file);
        return FileReadResult::NoMemory;
    }
    // A file another program has byte-locked opens, then fails to read: it cannot be opened.
    DWORD got = 0;
    const bool whole = ReadFile(file, bytes, wanted, &got, nullptr) && got == wanted;
    CloseHandle(file);
    if (!whole) {
        PlatformFreeTemporary(bytes);
        return FileReadResult::CannotOpen;
    }
    *data = bytes;
    *size = got;
    return FileReadResult::Read;
}

// Mode 0 tests existence only, so a directory passes as well.
bool PlatformPathExists(const char* path) { return _access(path, 0) != -1; }

void PlatformShowMessage(WindowHandle owner, const char* caption, const char* text) {
    // A dead owner would make the box fail: it then stands alone.
    HWND ownerWindow = IsWindow(AsWindow(owner)) ? AsWindow(owner) : nullptr;
    MessageBoxA(ownerWindow, text, caption, MB_OK);
}

WindowHandle PlatformCreatePanel(ModuleHandle module, int templateId, WindowHandle parent,
                                 PanelCommandHandler onCommand, void* context) {
    HWND panel = CreateDialogParamA(static_cast<HINSTANCE>(module), MAKEINTRESOURCEA(templateId), AsWindow(parent),
                                    PanelProcedure, 0);
    if (!panel) return nullptr;
    SetWindowLongPtrA(panel, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
    SetWindowLongPtrA(panel, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(onCommand));
    return panel;
}

WindowHandle PlatformLivePanelParent(WindowHandle panel, PanelCommandHandler onCommand, void* context) {
    HWND window = AsWindow(panel);
    if (!window || !IsWindow(window)) return nullptr;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId()) return nullptr;
    if (GetWindowLongPtrA(window, GWLP_USERDATA) != reinterpret_cast<LONG_PTR>(onCommand) ||
        GetWindowLongPtrA(window, DWLP_USER) != reinterpret_cast<LONG_PTR>(context))
        return nullptr;
    return GetParent(window);
}

bool PlatformGetClientSize(WindowHandle window, int32_t* width, int32_t* height) {
    RECT client{};
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height. On
    // failure the outputs stay untouched.
    if (!GetClientRect(AsWindow(window), &client)) return false;
    *width = client.right;
    *height = client.bottom;
    return true;
}

DialogFrameMetrics PlatformGetDialogFrameMetrics() {
    return DialogFrameMetrics{GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME),
                              GetSystemMetrics(SM_CYSMCAPTION)};
}

void PlatformResizeWindow(WindowHandle window, int32_t outerWidth, int32_t outerHeight) {
    // The size includes frame and caption; SWP_NOMOVE makes the call ignore the two zeros given as
    // position.
    SetWindowPos(AsWindow(window), nullptr, 0, 0, outerWidth, outerHeight, SWP_NOMOVE);
}

void PlatformMoveWindow(WindowHandle window, int32_t x, int32_t y) {
    SetWindowPos(AsWindow(window), nullptr, x, y, 0, 0, SWP_NOSIZE);
}

void PlatformSetControlText(WindowHandle dialog, int controlId, const char* text) {
    SetWindowTextA(GetDlgItem(AsWindow(dialog), controlId), text);
}

void PlatformDestroyWindow(WindowHandle window) { DestroyWindow(AsWindow(window)); }

bool PlatformAskOpenFile(const OpenFileRequest& request, std::string* name, std::string* path) {
    // "name|pattern||" becomes the system's "name\0pattern\0\0".
    std::string filter = request.filter;
    // The string keeps its length with nulls inside, so c_str() still hands over the whole list:
    // "Text|*.txt||" becomes two null-terminated strings and the closing null.
    for (char& c : filter)
        if (c == '|') c = '\0';
    std::vector<char> pathBuffer(4096, '\0');
    std::vector<char> nameBuffer(4096, '\0');
    // This buffer serves both ways: the dialog starts from the initial name in it and leaves the
    // full path there. The copy is cut to 4095 characters and a null.
    lstrcpynA(pathBuffer.data(), request.initialName, int(pathBuffer.size()));

    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = nullptr;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = pathBuffer.data();
    dialog.nMaxFile = DWORD(pathBuffer.size());
    dialog.lpstrFileTitle = nameBuffer.data();
    dialog.nMaxFileTitle = DWORD(nameBuffer.size());
    dialog.lpstrTitle = request.title;
    dialog.lpstrDefExt = request.defaultExtension;
    // The Explorer-style dialog, whatever flags the request names.
    dialog.Flags = request.flags | OFN_EXPLORER;
    // Zero means cancelled or failed, for instance on a path too long for the buffer; name and
    // path then keep their old values.
    if (!GetOpenFileNameA(&dialog)) return false;
    *name = nameBuffer.data();
    *path = pathBuffer.data();
    return true;
}
