/*
 * Opens a filter library and looks up its GetFilterTable export. Handle and entry point are stored
 * together once both are known, so a failed open leaves the struct untouched. Closing clears both,
 * which makes a second close do nothing.
 */
#include "testhost/emulator/plugin_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

bool OpenPluginLibrary(const std::string& path, PluginLibrary* library) {
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) return false;
    auto entry = reinterpret_cast<GetFilterTableFn>(reinterpret_cast<void*>(GetProcAddress(module, "GetFilterTable")));
    if (!entry) {
        FreeLibrary(module);
        return false;
    }
#else
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps
    // one plug-in's symbols from resolving another's.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return false;
    auto entry = reinterpret_cast<GetFilterTableFn>(dlsym(module, "GetFilterTable"));
    if (!entry) {
        dlclose(module);
        return false;
    }
#endif
    library->handle = module;
    library->getFilterTable = entry;
    return true;
}

void ClosePluginLibrary(PluginLibrary* library) {
    if (!library->handle) return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(library->handle));
#else
    dlclose(library->handle);
#endif
    library->handle = nullptr;
    library->getFilterTable = nullptr;
}
