#include "testhost/tools/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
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

#if defined(_WIN32)
int OpenNew(const std::string& path) {
    return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int OpenExisting(const std::string& path) { return _open(path.c_str(), _O_WRONLY | _O_BINARY); }
int WriteSome(int file, const uint8_t* data, size_t count) {
    return _write(file, data, unsigned(std::min<size_t>(count, 1u << 30)));
}
bool Flush(int file) { return _commit(file) == 0; }
bool Close(int file) { return _close(file) == 0; }
void Remove(const std::string& path) { _unlink(path.c_str()); }
bool Writable(const std::string& path) { return _access(path.c_str(), 2) == 0; }
int ProcessId() { return _getpid(); }
void KeepMode(int, const struct stat&) {}

// The system's word for why a replacement failed, as the C library would give it.
std::string ReasonOfSystem(DWORD code) {
    switch (code) {
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return Reason(EACCES);
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return Reason(ENOENT);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return Reason(ENOSPC);
        default: return "system error " + std::to_string(code);
    }
}
bool Replace(const std::string& from, const std::string& to, std::string* reason) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    *reason = ReasonOfSystem(GetLastError());
    return false;
}
std::string Target(const std::string& path) { return path; }
#else
int OpenNew(const std::string& path) { return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }
int OpenExisting(const std::string& path) { return open(path.c_str(), O_WRONLY | O_CLOEXEC); }
int WriteSome(int file, const uint8_t* data, size_t count) {
    ssize_t written;
    do written = write(file, data, std::min<size_t>(count, 1u << 30));
    while (written < 0 && errno == EINTR);
    return int(written);
}
bool Flush(int file) { return fsync(file) == 0; }
bool Close(int file) { return close(file) == 0; }
void Remove(const std::string& path) { unlink(path.c_str()); }
bool Writable(const std::string& path) { return access(path.c_str(), W_OK) == 0; }
int ProcessId() { return int(getpid()); }
// A replaced file keeps who may read it.
void KeepMode(int file, const struct stat& old) { fchmod(file, old.st_mode & 07777); }

bool Replace(const std::string& from, const std::string& to, std::string* reason) {
    if (rename(from.c_str(), to.c_str()) == 0) return true;
    *reason = Reason(errno);
    return false;
}
// Through a symbolic link to the file it names, so that the link stays a link.
std::string Target(const std::string& path) {
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}
#endif

// Writes every byte; false with errno set when the system takes no more.
bool WriteAll(int file, const std::vector<uint8_t>& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        const int written = WriteSome(file, bytes.data() + at, bytes.size() - at);
        if (written <= 0) {
            if (written == 0) errno = ENOSPC;
            return false;
        }
        at += size_t(written);
    }
    return true;
}

bool WriteDirectly(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    const int file = OpenExisting(path);
    if (file < 0) return Fail(error, "cannot create " + path + ": " + Reason(errno));
    const bool written = WriteAll(file, bytes);
    const int writeError = errno;
    const bool closed = Close(file);
    if (!written || !closed) return Fail(error, "cannot write " + path + ": " + Reason(written ? errno : writeError));
    return true;
}
}  // namespace

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    // Asked first: replacing a folder fails on each system with words of its own.
    if (IsFolder(path))
        return Fail(error, "cannot write " + path + ": it is a folder; give the name of a file to write in it");
    const std::string target = Target(path);
    struct stat old {};
    const bool exists = stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return WriteDirectly(path, bytes, error);
    // A file the user may not change stays as it is, as opening it for writing would have said.
    if (exists && !Writable(target)) return Fail(error, "cannot write " + path + ": " + Reason(EACCES));

    std::string partial;
    int file = -1;
    for (int attempt = 0; file < 0 && attempt < 100; ++attempt) {
        const std::string number = std::to_string(ProcessId()) + (attempt ? '-' + std::to_string(attempt) : "");
        partial = target + '.' + number + ".part";
        file = OpenNew(partial);
        if (file < 0 && errno != EEXIST) break;
    }
    if (file < 0) return Fail(error, "cannot create " + path + ": " + Reason(errno));
    if (exists) KeepMode(file, old);
    const bool written = WriteAll(file, bytes) && Flush(file);
    const int writeError = errno;
    const bool closed = Close(file);
    std::string reason = Reason(written ? errno : writeError);
    if (written && closed && Replace(partial, target, &reason)) return true;
    Remove(partial);
    return Fail(error, "cannot write " + path + ": " + reason);
}
