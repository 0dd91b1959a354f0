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
