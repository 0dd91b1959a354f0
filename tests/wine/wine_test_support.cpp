#include "tests/wine/wine_test_support.h"

#include <windows.h>

#include <vector>

std::string ProgramFolder() {
    std::vector<char> path(4096, '\0');
    GetModuleFileNameA(nullptr, path.data(), DWORD(path.size()));
    std::string full = path.data();
    return full.substr(0, full.find_last_of("\\/"));
}

std::string StartLibraryPath() { return ProgramFolder() + "\\Velmora.auf"; }
std::string ApplyLibraryPath() { return ProgramFolder() + "\\VelmoraExe.auf"; }

std::string MakeTemporaryFolder(const std::string& name) {
    std::vector<char> base(MAX_PATH + 1, '\0');
    GetTempPathA(DWORD(base.size()), base.data());
    std::string folder = std::string(base.data()) + "velmora-" + name + "-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    // Empty it of what an earlier run left.
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string entry = found.cFileName;
            if (entry != "." && entry != "..") DeleteFileA((folder + "\\" + entry).c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return folder;
}
