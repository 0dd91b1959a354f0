/*
 * Answers questions about paths by asking the system afresh on each call, keeping no state between
 * calls. Failures come back as plain values: an empty string, false, or the path as given.
 * AbsolutePath fetches the current folder and leaves the joining to JoinPath, while ProgramFolder
 * cuts the running program's own path at its last separator.
 */
#include "testhost/tools/file_paths.h"

#include <sys/stat.h>

#include <vector>

#if defined(_WIN32)
#include <direct.h>
#include <windows.h>
#define getcwd _getcwd
#else
#include <unistd.h>
#endif

namespace {
#if defined(_WIN32)
const char kSeparator = '\\';
#else
const char kSeparator = '/';
#endif

bool IsAbsolute(const std::string& path) {
#if defined(_WIN32)
    return (path.size() >= 2 && path[1] == ':') || (!path.empty() && (path[0] == '\\' || path[0] == '/'));
#else
    return !path.empty() && path[0] == '/';
#endif
}
}  // namespace

std::string ProgramFolder() {
    std::vector<char> path(4096, '\0');
#if defined(_WIN32)
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), DWORD(path.size()));
    // A name too long for the buffer comes back cut, with the buffer's size as length, so 4096 is
    // refused too.
    if (length == 0 || length >= path.size()) return "";
#else
    // readlink writes no terminating zero; only the returned length tells where the name ends.
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) return "";
#endif
    const std::string full(path.data(), size_t(length));
    const size_t slash = LastSeparator(full);
    return slash == std::string::npos ? "" : full.substr(0, slash);
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

#if defined(_WIN32)
namespace {
// The volume and the file's index: one pair per file, whatever the name.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION* identity) {
    // Access 0 asks for attributes alone, and without the backup flag a folder could not be
    // opened.
    HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(file, identity) != 0;
    CloseHandle(file);
    return known;
}
}  // namespace

bool SameFile(const std::string& first, const std::string& second) {
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    return FileIdentity(first, &a) && FileIdentity(second, &b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}
#else
bool SameFile(const std::string& first, const std::string& second) {
    struct stat a {}, b {};
    // Inode numbers repeat across devices, so both must match; stat follows links, and a missing
    // file on either side gives false.
    return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}
#endif

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    // Natively "a" and "a/" both give "a/b" for the name "b".
    return LastSeparator(folder) == folder.size() - 1 ? folder + name : folder + kSeparator + name;
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty() || IsAbsolute(path)) return path;
    char folder[4096];
    // On failure the path returned is still relative.
    if (!getcwd(folder, sizeof folder)) return path;
    std::string relative = path;
    // "././a.bmp" becomes "a.bmp"; "../a.bmp" keeps its dots, and a bare "./" stays whole.
    while (relative.size() > 2 && relative[0] == '.' && (relative[1] == '/' || relative[1] == '\\'))
        relative.erase(0, 2);
    return JoinPath(folder, relative);
}
