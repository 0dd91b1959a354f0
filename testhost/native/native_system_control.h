// What tests and our host set and read in the native system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "testhost/native/native_system.h"

namespace native_system {

// Refuse every request of this kind of at least minBytes (0 refuses all); -1 lifts it.
void RefuseMemory(int kind, long long minBytes);
void AllowAllMemory();
// The least request of this kind that is refused, -1 while none is.
long long RefusedFrom(int kind);
size_t LiveBlocks(int kind);
size_t LiveBytes(int kind);
size_t PeakBytes(int kind);
// Every block of this kind ever handed out.
size_t AllocationCount(int kind);
// The peak starts again from what is live now.
void ResetPeakBytes(int kind);

struct MessageShown {
    NativeWindow* owner;
    std::string caption;
    std::string text;
};
std::vector<MessageShown>& MessagesShown();

// What the host delivers from inside the next modal loop: run once, in order, while
// the next message box (or file dialog) is up, before it returns.
void WhileNextMessageShown(std::function<void()> during);
void WhileNextFileDialogOpen(std::function<void()> during);

struct FileDialogCall {
    std::string title, filter, initialName, defaultExtension;
    uint32_t flags;
};
struct FileDialogAnswer {
    bool ok;
    std::string name, path;
};
// The answers the next dialogs give, in order; with none left the dialog is cancelled.
void QueueFileDialogAnswer(const FileDialogAnswer& answer);
std::vector<FileDialogCall>& FileDialogCalls();
void ResetRecords();

// A read of path gets these bytes (not copied: they must outlive the serving) instead of the
// disk's, so that fuzzing and tests of the reader touch no file. Null data serves nothing again.
void ServeFile(const std::string& path, const uint8_t* data, size_t size);

// Reads of path open as usual, then fail (delivered < 0) or give only the first delivered bytes
// of the file's length, as a file another program has byte-locked or a failing disk does.
void FaultReads(const std::string& path, long long delivered);
void LiftReadFaults();

}  // namespace native_system
