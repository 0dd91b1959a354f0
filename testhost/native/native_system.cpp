/*
 * Test code sets up state through the functions in the namespace, and the extern "C" functions
 * consult that state when the plug-ins' platform layer calls them. Memory limits, served files and
 * read faults stay in force until changed, while dialog answers and callbacks are queues used up
 * one entry per box. Boxes and dialogs leave a record that a test can read afterwards. All of it
 * is process-wide state without a lock, so calls must not overlap across threads.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>

#include "testhost/native/native_system_control.h"

namespace native_system {
namespace {
// Indexed by memory kind, as are the arrays below; a negative limit refuses nothing.
long long gRefuseFrom[2] = {-1, -1};
// Each live block with the size asked for, so that freeing can subtract the same number.
std::map<void*, size_t> gBlocks[2];
size_t gLiveBytes[2];
size_t gPeakBytes[2];
size_t gAllocations[2];
std::deque<FileDialogAnswer> gAnswers;
std::deque<std::function<void()>> gWhileMessage;
std::deque<std::function<void()>> gWhileDialog;
std::set<NativeWindow*> gLiveWindows;
struct ServedFile {
    const uint8_t* data;
    size_t size;
};
std::map<std::string, ServedFile> gServedFiles;  // like the system, messages to a destroyed window go nowhere
std::map<std::string, long long> gReadFaults;    // bytes a read of the path delivers, < 0 for none

// The next queued callback, taken off the queue before it runs: it may queue more.
void RunNext(std::deque<std::function<void()>>& queue) {
    if (queue.empty()) return;
    std::function<void()> during = std::move(queue.front());
    queue.pop_front();
    during();
}

void CopyCut(char* destination, size_t size, const std::string& text) {
    if (size == 0) return;
    // Going through "%s" keeps percent signs in the text from being read as formats.
    std::snprintf(destination, size, "%s", text.c_str());
}
}  // namespace

void RefuseMemory(int kind, long long minBytes) { gRefuseFrom[kind] = minBytes; }
long long RefusedFrom(int kind) { return gRefuseFrom[kind]; }
void AllowAllMemory() { gRefuseFrom[0] = gRefuseFrom[1] = -1; }
size_t LiveBlocks(int kind) { return gBlocks[kind].size(); }
size_t LiveBytes(int kind) { return gLiveBytes[kind]; }
size_t PeakBytes(int kind) { return gPeakBytes[kind]; }
size_t AllocationCount(int kind) { return gAllocations[kind]; }
void ResetPeakBytes(int kind) { gPeakBytes[kind] = gLiveBytes[kind]; }

std::vector<MessageShown>& MessagesShown() {
    static std::vector<MessageShown> messages;
    return messages;
}
std::vector<FileDialogCall>& FileDialogCalls() {
    static std::vector<FileDialogCall> calls;
    return calls;
}
void QueueFileDialogAnswer(const FileDialogAnswer& answer) { gAnswers.push_back(answer); }
void WhileNextMessageShown(std::function<void()> during) { gWhileMessage.push_back(std::move(during)); }
void WhileNextFileDialogOpen(std::function<void()> during) { gWhileDialog.push_back(std::move(during)); }
void ServeFile(const std::string& path, const uint8_t* data, size_t size) {
    if (data)
        gServedFiles[path] = ServedFile{data, size};
    else
        gServedFiles.erase(path);
}
void FaultReads(const std::string& path, long long delivered) { gReadFaults[path] = delivered; }
void LiftReadFaults() { gReadFaults.clear(); }
// Memory limits and counts, served files, read faults and live windows are left as they are.
void ResetRecords() {
    MessagesShown().clear();
    FileDialogCalls().clear();
    gAnswers.clear();
    gWhileMessage.clear();
    gWhileDialog.clear();
}

}  // namespace native_system

using namespace native_system;

extern "C" {

const uint8_t* NativeSystemServedFile(const char* path, size_t* size) {
    // Matched by exact spelling: another way of writing the same path is not found, and size is
    // then left unwritten.
    const auto found = gServedFiles.find(path);
    if (found == gServedFiles.end()) return nullptr;
    *size = found->second.size;
    return found->second.data;
}

int NativeSystemReadFault(const char* path, long long* delivered) {
    const auto found = gReadFaults.find(path);
    if (found == gReadFaults.end()) return 0;
    *delivered = found->second;
    // The result is separate from delivered because 0 delivered bytes is a fault too.
    return 1;
}

NativeWindow* NativeSystemCreateWindow(NativeWindow* parent, int32_t controlId, NativeWindowProcedure procedure,
                                       void* owner) {
    if (parent && parent->childCount >= kNativeMaxChildren) return nullptr;
    // Zeroed memory gives the window an empty text, no children and zero sizes.
    auto* window = static_cast<NativeWindow*>(std::calloc(1, sizeof(NativeWindow)));
    if (!window) return nullptr;
    window->procedure = procedure;
    window->owner = owner;
    window->parent = parent;
    window->controlId = controlId;
    gLiveWindows.insert(window);
    if (parent) parent->children[parent->childCount++] = window;
    return window;
}

// Children go first, from the last back; each takes itself out of its parent's list, which is what
// ends the loop. The procedure gets no message about it.
void NativeSystemDestroyWindow(NativeWindow* window) {
    if (!window || gLiveWindows.count(window) == 0) return;
    while (window->childCount > 0) NativeSystemDestroyWindow(window->children[window->childCount - 1]);
    if (NativeWindow* parent = window->parent) {
        for (int i = 0; i < parent->childCount; ++i) {
            if (parent->children[i] != window) continue;
            // Closes the gap and keeps the order: removing B from A, B, C leaves A, C with a count
            // of 2. The old last slot keeps its stale pointer, so only childCount marks the end.
            for (int j = i + 1; j < parent->childCount; ++j) parent->children[j - 1] = parent->children[j];
            --parent->childCount;
            break;
        }
    }
    gLiveWindows.erase(window);
    std::free(window);
}

bool NativeSystemIsWindow(const NativeWindow* window) {
    return window && gLiveWindows.count(const_cast<NativeWindow*>(window)) != 0;
}

NativeWindow* NativeSystemFindChild(NativeWindow* window, int32_t controlId) {
    if (!window) return nullptr;
    // Direct children only; with duplicate ids the one created first wins.
    for (int i = 0; i < window->childCount; ++i)
        if (window->children[i]->controlId == controlId) return window->children[i];
    return nullptr;
}

intptr_t NativeSystemSendMessage(NativeWindow* window, uint32_t message, uintptr_t firstParam, intptr_t secondParam) {
    // The set is asked before the window is read, since a destroyed window's memory is already
    // freed.
    if (!window || gLiveWindows.count(window) == 0 || !window->procedure) return 0;
    return window->procedure(window, message, firstParam, secondParam);
}

void* NativeSystemAllocate(int kind, size_t bytes) {
    // With a limit of 4096, a request for 4095 bytes passes and one for 4096 is refused.
    if (gRefuseFrom[kind] >= 0 && (long long)bytes >= gRefuseFrom[kind]) return nullptr;
    // malloc(0) may return null, which the caller would take for a refusal.
    void* block = std::malloc(bytes ? bytes : 1);
    if (!block) return nullptr;
    gBlocks[kind][block] = bytes;
    ++gAllocations[kind];
    gLiveBytes[kind] += bytes;
    if (gLiveBytes[kind] > gPeakBytes[kind]) gPeakBytes[kind] = gLiveBytes[kind];
    return block;
}

void NativeSystemFree(int kind, void* block) {
    if (!block) return;
    // The kind must be the one the block was allocated with, as each kind has its own map and
    // totals.
    auto found = gBlocks[kind].find(block);
    if (found != gBlocks[kind].end()) {
        gLiveBytes[kind] -= found->second;
        gBlocks[kind].erase(found);
    }
    std::free(block);
}

void NativeSystemShowMessage(NativeWindow* owner, const char* caption, const char* text) {
    // Recorded before the callback runs, so the callback already finds this message in the list.
    MessagesShown().push_back({owner, caption ? caption : "", text ? text : ""});
    RunNext(gWhileMessage);
}

int NativeSystemAskOpenFile(const char* title, const char* filter, const char* initialName,
                            const char* defaultExtension, uint32_t flags, char* name, size_t nameSize, char* path,
                            size_t pathSize) {
    FileDialogCalls().push_back({title, filter, initialName, defaultExtension, flags});
    // Runs before the answer is taken, so the callback can still queue the answer for this very
    // dialog.
    RunNext(gWhileDialog);
    if (gAnswers.empty()) return 0;
    FileDialogAnswer answer = gAnswers.front();
    // The answer is used up even if it turns out to be a cancel or too long.
    gAnswers.pop_front();
    if (!answer.ok) return 0;
    // An answer that does not fit ends the dialog without OK, as the system's does: a path cut
    // to the buffer could name another file.
    if (answer.name.size() >= nameSize || answer.path.size() >= pathSize) return 0;
    // Both lengths were checked before either copy, so a result of 0 leaves both buffers
    // untouched. A 260-byte buffer takes at most 259 characters plus the zero.
    CopyCut(name, nameSize, answer.name);
    CopyCut(path, pathSize, answer.path);
    return 1;
}
}
