// Native platform layer: every call goes to the process's native system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "testhost/native/native_system.h"
#include "platform/platform.h"

namespace {
constexpr uint32_t kCommandMessage = 0x0111;  // WM_COMMAND

// The handler and its context ride in the window's two user words, as on Windows.
intptr_t PanelProcedure(NativeWindow* window, uint32_t message, uintptr_t firstParam, intptr_t) {
    // The two words are filled in by PlatformCreatePanel, and must hold exactly this pair of types
    // for the casts to be valid.
    const auto onCommand = reinterpret_cast<PanelCommandHandler>(window->userData[0]);
    // In WM_COMMAND the low 16 bits of the first parameter are the control's id and the high ones
    // a notification code: 0x00010FA0 reaches the handler as 4000, the panel's button.
    if (message == kCommandMessage && onCommand)
        onCommand(reinterpret_cast<void*>(window->userData[1]), int(firstParam & 0xFFFF));
    return 0;
}

NativeWindow* AsNative(WindowHandle window) { return static_cast<NativeWindow*>(window); }
}  // namespace

// Shared and temporary blocks are accounted as different kinds, so a block must go back through
// the function that matches its allocation.
void* PlatformReserveSharedMemory(size_t bytes) { return NativeSystemAllocate(kNativeSharedMemory, bytes); }
void PlatformReleaseSharedMemory(void* block) { NativeSystemFree(kNativeSharedMemory, block); }
void* PlatformAllocateTemporary(size_t bytes) { return NativeSystemAllocate(kNativeTemporaryMemory, bytes); }
void PlatformFreeTemporary(void* block) { NativeSystemFree(kNativeTemporaryMemory, block); }

intptr_t PlatformSendMessage(WindowHandle window, uint32_t message, uintptr_t firstParam, intptr_t secondParam) {
    return NativeSystemSendMessage(AsNative(window), message, firstParam, secondParam);
}

namespace {
// The read after the open: the file's length in one temporary block, or nothing when the read
// fails or falls short (as the test's read fault says, or the disk does).
FileReadResult ReadOpened(const char* path, size_t length, const std::function<size_t(uint8_t*)>& read,
                          uint8_t** data, size_t* size) {
    // An empty file still asks for one byte, so that it gets a real block and null can mean a lack
    // of memory.
    auto* bytes = static_cast<uint8_t*>(PlatformAllocateTemporary(length ? length : 1));
    if (!bytes) return FileReadResult::NoMemory;
    size_t got = read(bytes);
    long long delivered = 0;
    // A negative count stands for a read that fails outright, any other for the most bytes it
    // delivers. With a length of 100 and 40 delivered, got drops to 40 and the read is refused
    // below.
    if (NativeSystemReadFault(path, &delivered)) got = delivered < 0 ? 0 : std::min(got, size_t(delivered));
    // The negative case needs its own test: for an empty file got and length are both 0 and would
    // look like success.
    if (delivered < 0 || got != length) {
        PlatformFreeTemporary(bytes);
        return FileReadResult::CannotOpen;
    }
    *data = bytes;
    *size = length;
    // From here the block belongs to the caller, who frees it with PlatformFreeTemporary. On the
    // other ways out data and size stay null and 0, as PlatformReadWholeFile set them.
    return FileReadResult::Read;
}
}  // namespace

FileReadResult PlatformReadWholeFile(const char* path, uint8_t** data, size_t* size) {
    *data = nullptr;
    *size = 0;
    size_t servedSize = 0;
    // A file served by the native system hides one of the same name on disk, and its bytes are
    // copied so that the caller can free the result either way.
    if (const uint8_t* served = NativeSystemServedFile(path, &servedSize)) {
        return ReadOpened(path, servedSize, [&](uint8_t* bytes) {
            if (servedSize) std::memcpy(bytes, served, servedSize);
            return servedSize;
        }, data, size);
    }
    // Opened without waiting: a FIFO would block a plain open until somebody writes.
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return FileReadResult::CannotOpen;
    struct stat info {};
    // Directories and FIFOs can be opened for reading too, so the type is checked. Asking the open
    // descriptor and not the path makes sure that the file checked is the file read.
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(descriptor);
        return FileReadResult::CannotOpen;
    }
    // On success the stream owns the descriptor and fclose closes both; on failure it is still
    // ours to close.
    FILE* file = fdopen(descriptor, "rb");
    if (!file) {
        close(descriptor);
        return FileReadResult::CannotOpen;
    }
    // The length is the one fstat reported: a file that shrinks meanwhile reads short and is
    // refused, and bytes added later are left out.
    const FileReadResult result = ReadOpened(path, size_t(info.st_size), [&](uint8_t* bytes) {
        return std::fread(bytes, 1, size_t(info.st_size), file);
    }, data, size);
    std::fclose(file);
    return result;
}

// True for directories and other kinds too, not just for files that PlatformReadWholeFile would
// accept.
bool PlatformPathExists(const char* path) {
    struct stat info {};
    return stat(path, &info) == 0;
}

void PlatformShowMessage(WindowHandle owner, const char* caption, const char* text) {
    NativeSystemShowMessage(AsNative(owner), caption, text);
}

WindowHandle PlatformCreatePanel(ModuleHandle, int, WindowHandle parent, PanelCommandHandler onCommand,
                                 void* context) {
    if (!parent) return nullptr;
    NativeWindow* panel = NativeSystemCreateWindow(AsNative(parent), 0, PanelProcedure, nullptr);
    if (!panel) return nullptr;
    // PanelProcedure calls through this pair, and PlatformLivePanelParent recognises the panel by
    // it.
    panel->userData[0] = reinterpret_cast<intptr_t>(onCommand);
    panel->userData[1] = reinterpret_cast<intptr_t>(context);
    // 162 x 21 dialog units at the template's font: 1 unit = 1.5 x 1.625 pixels here.
    panel->clientWidth = 243;
    // 21 x 1.625 is 34.125, cut to whole pixels; the width is 162 x 1.5 = 243.
    panel->clientHeight = 34;
    // PlatformSetControlText finds the controls by these ids. If one cannot be made, the panel is
    // still returned without it.
    NativeWindow* button = NativeSystemCreateWindow(panel, 4000, nullptr, nullptr);
    NativeWindow* label = NativeSystemCreateWindow(panel, 4001, nullptr, nullptr);
    if (button) std::snprintf(button->text, sizeof button->text, "%s", "\x83t\x83@\x83\x43\x83\x8B\x91I\x91\xF0");
    if (label) std::snprintf(label->text, sizeof label->text, "%s", "1 : \x96\xB3\x82\xB5");
    return panel;
}

// Tells whether a remembered handle still means the caller's own panel. IsWindow comes first,
// before any field is read; the handler and context must then match too, since a live window could
// be somebody else's.
WindowHandle PlatformLivePanelParent(WindowHandle panel, PanelCommandHandler onCommand, void* context) {
    NativeWindow* native = AsNative(panel);
    if (!NativeSystemIsWindow(native) || native->userData[0] != reinterpret_cast<intptr_t>(onCommand) ||
        native->userData[1] != reinterpret_cast<intptr_t>(context))
        return nullptr;
    return native->parent;
}

bool PlatformGetClientSize(WindowHandle window, int32_t* width, int32_t* height) {
    NativeWindow* native = AsNative(window);
    // On false the caller's width and height are left unwritten.
    if (!native) return false;
    *width = native->clientWidth;
    *height = native->clientHeight;
    return true;
}

// The same 3-pixel frame and 17-pixel caption that CreateSettingsWindow builds its frame size
// from; the two have to agree for resizing to come out right.
DialogFrameMetrics PlatformGetDialogFrameMetrics() { return DialogFrameMetrics{3, 3, 17}; }

void PlatformResizeWindow(WindowHandle window, int32_t outerWidth, int32_t outerHeight) {
    NativeWindow* native = AsNative(window);
    if (!native) return;
    // Callers give the outer size, but the window keeps its client size. For a settings window
    // with a frame of 6 x 23, an outer 366 x 63 leaves 360 x 40.
    native->clientWidth = outerWidth - native->frameWidth;
    native->clientHeight = outerHeight - native->frameHeight;
}

void PlatformMoveWindow(WindowHandle window, int32_t x, int32_t y) {
    NativeWindow* native = AsNative(window);
    if (!native) return;
    native->x = x;
    native->y = y;
}

void PlatformSetControlText(WindowHandle dialog, int controlId, const char* text) {
    NativeWindow* control = NativeSystemFindChild(AsNative(dialog), controlId);
    // An unknown id is ignored, and text longer than the control's buffer is cut.
    if (control) std::snprintf(control->text, sizeof control->text, "%s", text);
}

void PlatformDestroyWindow(WindowHandle window) { NativeSystemDestroyWindow(AsNative(window)); }

bool PlatformAskOpenFile(const OpenFileRequest& request, std::string* name, std::string* path) {
    // The zero fill keeps both buffers valid strings even if nothing is written to them.
    std::vector<char> nameBuffer(4096, '\0');
    std::vector<char> pathBuffer(4096, '\0');
    // Any answer but 1 counts as no choice, and the caller's name and path then keep their old
    // contents.
    if (NativeSystemAskOpenFile(request.title, request.filter, request.initialName, request.defaultExtension,
                                request.flags, nameBuffer.data(), nameBuffer.size(), pathBuffer.data(),
                                pathBuffer.size()) != 1)
        return false;
    *name = nameBuffer.data();
    *path = pathBuffer.data();
    return true;
}
