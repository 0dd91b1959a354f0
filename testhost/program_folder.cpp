/*
 * Asks the system for the running program's full path and cuts it before the last slash or
 * backslash, so callers add their own separator before a file name.
 */
#include "testhost/program_folder.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <vector>

std::string ProgramFolder() {
    std::vector<char> path(4096, '\0');
#if defined(_WIN32)
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), DWORD(path.size()));
    if (length == 0 || length >= path.size()) return "";
#else
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) return "";
#endif
    const std::string full(path.data(), size_t(length));
    const size_t slash = full.find_last_of("/\\");
    return slash == std::string::npos ? "" : full.substr(0, slash);
}
