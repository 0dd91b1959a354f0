// One test's own folder for its files, natively and under wine.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

// velmora-<name>-<process id> under the system's temporary folder, emptied of
// what an earlier run left; "" when it cannot be made.
inline std::string MakeTemporaryFolder(const std::string& name) {
#if defined(_WIN32)
    const int process = _getpid();
#else
    const int process = int(getpid());
#endif
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return "";
    const std::filesystem::path folder = base / ("velmora-" + name + "-" + std::to_string(process));
    std::filesystem::remove_all(folder, error);
    if (error || !std::filesystem::create_directories(folder, error)) return "";
    return folder.string();
}
