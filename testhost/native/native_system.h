// The native stand-in for the Windows system: windows with a procedure that
// receives messages synchronously, memory with a switch to refuse it, a message
// box and a file dialog that tests can script. The process that hosts the
// plug-ins natively (our host, the tests) links it; the plug-ins' native
// platform layer (native_platform.cpp) calls it. Nothing of it is in the DLLs.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct NativeWindow;
using NativeWindowProcedure = intptr_t (*)(NativeWindow* window, uint32_t message, uintptr_t firstParam,
                                           intptr_t secondParam);

constexpr int kNativeWindowTextSize = 1024;
constexpr int kNativeMaxChildren = 8;

struct NativeWindow {
    NativeWindowProcedure procedure;
    void* owner;  // whoever created the window
    intptr_t userData[2];  // what the window's maker keeps in it
    NativeWindow* parent;
    int32_t controlId;
    int32_t x, y;
    int32_t clientWidth, clientHeight;
    int32_t frameWidth, frameHeight;  // outer size minus client size
    char text[kNativeWindowTextSize];
    NativeWindow* children[kNativeMaxChildren];
    int32_t childCount;
};

NativeWindow* NativeSystemCreateWindow(NativeWindow* parent, int32_t controlId, NativeWindowProcedure procedure,
                                       void* owner);
void NativeSystemDestroyWindow(NativeWindow* window);
// True while window names a window made and not yet destroyed.
bool NativeSystemIsWindow(const NativeWindow* window);
NativeWindow* NativeSystemFindChild(NativeWindow* window, int32_t controlId);
intptr_t NativeSystemSendMessage(NativeWindow* window, uint32_t message, uintptr_t firstParam, intptr_t secondParam);

enum NativeMemoryKind { kNativeSharedMemory = 0, kNativeTemporaryMemory = 1 };
void* NativeSystemAllocate(int kind, size_t bytes);  // null when refused
void NativeSystemFree(int kind, void* block);

// The bytes a test serves from memory for this path, null when it serves none: read as the
// file would be, without the disk.
const uint8_t* NativeSystemServedFile(const char* path, size_t* size);
// 1 when a test has a read of path fail after the open: delivered is then how many bytes of
// the file the read gives, or negative when it fails outright.
int NativeSystemReadFault(const char* path, long long* delivered);

void NativeSystemShowMessage(NativeWindow* owner, const char* caption, const char* text);
// Returns 1 for OK and fills the two buffers (zero-terminated); 0 when cancelled, or when an
// answer does not fit its buffer.
int NativeSystemAskOpenFile(const char* title, const char* filter, const char* initialName,
                            const char* defaultExtension, uint32_t flags, char* name, size_t nameSize, char* path,
                            size_t pathSize);
}
