// One test's own folder for its files, natively and under wine. Every folder made
// here is removed when the test program ends, so a run leaves the system's
// temporary folder as it found it.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace temporary_folder_detail {
// The folders this process made, removed at its end.
class Made {
public:
    static Made& Instance() {
        static Made made;
        return made;
    }
    void Add(const std::filesystem::path& folder) {
        std::lock_guard<std::mutex> lock(mutex_);
        folders_.push_back(folder);
    }
    ~Made() {
        std::error_code ignored;
        for (const std::filesystem::path& folder : folders_) {
            // A folder a test made unreadable is given back first, so that it can be emptied.
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
            for (const auto& entry : std::filesystem::recursive_directory_iterator(
                     folder, std::filesystem::directory_options::skip_permission_denied, ignored))
                std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ignored);
            std::filesystem::remove_all(folder, ignored);
        }
    }

private:
    std::mutex mutex_;
    std::vector<std::filesystem::path> folders_;
};
}  // namespace temporary_folder_detail

// A new folder velmora-<name>-<process id>[-<n>] under the system's temporary
// folder, made by this call: one that exists already, perhaps another user's, is
// never used or removed. "" when none can be made.
inline std::string MakeTemporaryFolder(const std::string& name) {
#if defined(_WIN32)
    const int process = _getpid();
#else
    const int process = int(getpid());
#endif
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return "";
    const std::string stem = "velmora-" + name + "-" + std::to_string(process);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::filesystem::path folder = base / (attempt == 0 ? stem : stem + "-" + std::to_string(attempt));
        if (std::filesystem::create_directory(folder, error)) {
            temporary_folder_detail::Made::Instance().Add(folder);
            return folder.string();
        }
        std::error_code ignored;
        if (error && !std::filesystem::exists(folder, ignored)) return "";  // the temporary folder takes none
    }
    return "";
}
