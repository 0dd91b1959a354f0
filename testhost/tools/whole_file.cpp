#include "testhost/tools/whole_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#endif

#include "testhost/tools/file_paths.h"

namespace {
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

std::string Reason(int code) { return std::strerror(code); }

// What each system offers for one file: made new (false with exists set when the name is taken),
// opened as it is, written, flushed, closed, removed, and put in another's place. On failure
// reason holds the system's word for it, as the C library words it.
#if defined(_WIN32)
// The system's own calls: the run-time library's write reports a full disk under wine as an
// invalid argument.
using Handle = HANDLE;

std::string ReasonOf(DWORD code) {
    switch (code) {
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT: return Reason(EACCES);
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME: return Reason(ENOENT);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return Reason(ENOSPC);
        case ERROR_FILE_TOO_LARGE: return Reason(EFBIG);
        case ERROR_GEN_FAILURE: return Reason(EIO);  // wine's word for a write past the file-size limit
        default: return "system error " + std::to_string(code);
    }
}

bool OpenNew(const std::string& path, Handle* file, bool* exists, std::string* reason) {
    // Shared for deletion only: Ctrl-C removes it while it is open.
    *file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
    if (*file != INVALID_HANDLE_VALUE) return true;
    const DWORD code = GetLastError();
    *exists = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
    *reason = ReasonOf(code);
    return false;
}
bool OpenExisting(const std::string& path, Handle* file, std::string* reason) {
    *file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                        nullptr);
    if (*file != INVALID_HANDLE_VALUE) return true;
    *reason = ReasonOf(GetLastError());
    return false;
}
bool WriteAll(Handle file, const uint8_t* bytes, size_t size, std::string* reason) {
    for (size_t at = 0; at < size;) {
        DWORD written = 0;
        const DWORD part = DWORD(std::min<size_t>(size - at, 1u << 30));
        if (!WriteFile(file, bytes + at, part, &written, nullptr))
            return *reason = ReasonOf(GetLastError()), false;
        if (written == 0) return *reason = Reason(ENOSPC), false;
        at += written;
    }
    return true;
}
bool Flush(Handle file, std::string* reason) {
    if (FlushFileBuffers(file)) return true;
    *reason = ReasonOf(GetLastError());
    return false;
}
bool Close(Handle file, std::string* reason) {
    if (CloseHandle(file)) return true;
    *reason = ReasonOf(GetLastError());
    return false;
}
void Remove(const std::string& path) { DeleteFileA(path.c_str()); }
bool Replace(const std::string& from, const std::string& to, std::string* reason) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    *reason = ReasonOf(GetLastError());
    return false;
}
bool Writable(const std::string& path) { return _access(path.c_str(), 2) == 0; }
int ProcessId() { return _getpid(); }
void KeepMode(Handle, const struct stat&) {}
std::string Target(const std::string& path) { return path; }
#else
using Handle = int;

bool OpenNew(const std::string& path, Handle* file, bool* exists, std::string* reason) {
    *file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (*file >= 0) return true;
    *exists = errno == EEXIST;
    *reason = Reason(errno);
    return false;
}
bool OpenExisting(const std::string& path, Handle* file, std::string* reason) {
    *file = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (*file >= 0) return true;
    *reason = Reason(errno);
    return false;
}
bool WriteAll(Handle file, const uint8_t* bytes, size_t size, std::string* reason) {
    for (size_t at = 0; at < size;) {
        const ssize_t written = write(file, bytes + at, std::min<size_t>(size - at, 1u << 30));
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return *reason = Reason(errno), false;
        if (written == 0) return *reason = Reason(ENOSPC), false;
        at += size_t(written);
    }
    return true;
}
bool Flush(Handle file, std::string* reason) {
    if (fsync(file) == 0) return true;
    *reason = Reason(errno);
    return false;
}
bool Close(Handle file, std::string* reason) {
    if (close(file) == 0) return true;
    *reason = Reason(errno);
    return false;
}
void Remove(const std::string& path) { unlink(path.c_str()); }
bool Replace(const std::string& from, const std::string& to, std::string* reason) {
    if (rename(from.c_str(), to.c_str()) == 0) return true;
    *reason = Reason(errno);
    return false;
}
bool Writable(const std::string& path) { return access(path.c_str(), W_OK) == 0; }
int ProcessId() { return int(getpid()); }
// A replaced file keeps who may read it.
void KeepMode(Handle file, const struct stat& old) { fchmod(file, old.st_mode & 07777); }
// Through a symbolic link to the file it names, so that the link stays a link.
std::string Target(const std::string& path) {
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}
#endif

// Where the writes stand, for Ctrl-C. A step that makes or moves the new file is held from the
// interrupt (natively SIGINT blocked, on Windows a lock the handler's thread takes), so that
// the handler sees it done or not begun; between them it removes the new file by its name.
enum WriteStage : int { kIdle, kPartialMade, kReplaced };
std::atomic<int> gStage{kIdle};
char gPartial[4096];  // the new file's name while kPartialMade

#if defined(_WIN32)
CRITICAL_SECTION* StageLock() {
    static CRITICAL_SECTION lock;
    static const bool made = (InitializeCriticalSection(&lock), true);
    (void)made;
    return &lock;
}
class HeldStep {
public:
    HeldStep() { EnterCriticalSection(StageLock()); }
    ~HeldStep() { LeaveCriticalSection(StageLock()); }
};
void RemoveNamed(const char* path) { DeleteFileA(path); }
#else
class HeldStep {
public:
    HeldStep() {
        sigset_t interrupt;
        sigemptyset(&interrupt);
        sigaddset(&interrupt, SIGINT);
        pthread_sigmask(SIG_BLOCK, &interrupt, &previous_);
    }
    ~HeldStep() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_;
};
void RemoveNamed(const char* path) { unlink(path); }
#endif

void CopyName(char* to, const std::string& from) {
    const size_t length = std::min(from.size(), size_t(4095));
    std::memcpy(to, from.data(), length);
    to[length] = '\0';
}

// A device or a FIFO: there is no file to put in its place.
bool WriteDirectly(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    Handle file;
    std::string reason;
    if (!OpenExisting(path, &file, &reason)) return Fail(error, "cannot create " + path + ": " + reason);
    const bool written = WriteAll(file, bytes.data(), bytes.size(), &reason);
    std::string closing;
    const bool closed = Close(file, &closing);
    if (!written || !closed) return Fail(error, "cannot write " + path + ": " + (written ? closing : reason));
    return true;
}
}  // namespace

void EndWritesOnInterrupt(void (*then)(InterruptedWrite)) {
#if defined(_WIN32)
    HeldStep held;  // natively the steps hold the signal off
#endif
    const int stage = gStage.exchange(kIdle);
    InterruptedWrite found = stage == kReplaced ? InterruptedWrite::kWritten : InterruptedWrite::kNothingWritten;
    if (stage == kPartialMade) {
        RemoveNamed(gPartial);
        found = InterruptedWrite::kRemoved;
    }
    then(found);
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error,
                    void (*whileWriting)()) {
    gStage = kIdle;
    // Asked first: replacing a folder fails on each system with words of its own.
    if (IsFolder(path))
        return Fail(error, "cannot write " + path + ": it is a folder; give the name of a file to write in it");
    const std::string target = Target(path);
    struct stat old {};
    const bool exists = stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return WriteDirectly(path, bytes, error);
    // A file the user may not change stays as it is, as opening it for writing would have said.
    if (exists && !Writable(target)) return Fail(error, "cannot write " + path + ": " + Reason(EACCES));

    // The new file beside the target, under a name no other run takes.
    std::string partial, reason;
    Handle file;
    bool opened = false, taken = true;
    for (int attempt = 0; !opened && taken && attempt < 100; ++attempt) {
        const std::string number = std::to_string(ProcessId()) + (attempt ? '-' + std::to_string(attempt) : "");
        partial = target + '.' + number + ".part";
        taken = false;
        HeldStep held;
        opened = OpenNew(partial, &file, &taken, &reason);
        if (opened) CopyName(gPartial, partial), gStage = kPartialMade;
    }
    if (!opened) return Fail(error, "cannot create " + path + ": " + reason);
    if (exists) KeepMode(file, old);
    const size_t half = whileWriting ? bytes.size() / 2 : bytes.size();
    bool whole = WriteAll(file, bytes.data(), half, &reason);
    if (whole && whileWriting) {
        whileWriting();
        whole = WriteAll(file, bytes.data() + half, bytes.size() - half, &reason);
    }
    whole = whole && Flush(file, &reason);
    std::string closing;
    if (!Close(file, &closing) && whole) whole = false, reason = closing;
    {
        HeldStep held;
        if (whole && Replace(partial, target, &reason)) {
            gStage = kReplaced;
            return true;
        }
        Remove(partial);
        gStage = kIdle;
    }
    return Fail(error, "cannot write " + path + ": " + reason);
}
