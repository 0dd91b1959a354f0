/*
 * Loads the start and apply libraries into one host with built-in filters between them, and checks
 * that a loaded filter's table really belongs to its library. The constructor fixes the order:
 * load, save the slots, then initialise; the destructor runs the exits. The table check opens the
 * same library a second time and closes it again, so the host's own handle must stay valid
 * throughout.
 */
#include "tests/support/loaded_chain.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "testhost/emulator/plugin_library.h"

// The loading order is the chain's order, so the filters in between must be added after start and
// before apply.
LoadedChain::LoadedChain(const std::string& startPath, const std::string& applyPath,
                         const std::string& settingsFolder, const std::vector<BuiltinKind>& between,
                         const std::vector<SlotFile>& slots)
    : host(settingsFolder) {
    start = host.LoadPlugin(startPath);
    for (BuiltinKind kind : between) host.AddFilter(BuiltinFilterTable(kind));
    apply = host.LoadPlugin(applyPath);
    // A failed load leaves a null pointer here, and the slot loop below would go through start.
    if (!Loaded()) return;
    for (const SlotFile& slot : slots) {
        // The slot's number ends the key: slot 3 is saved under BmpFileName3 and BmpFilePath3.
        start->store->Save("BmpFileName" + std::to_string(slot.slot), slot.name);
        start->store->Save("BmpFilePath" + std::to_string(slot.slot), slot.path);
    }
    host.InitAll();
}

LoadedChain::~LoadedChain() { host.ExitAll(); }

namespace {
// Whether both addresses lie in the image of the library loaded as handle.
bool InTheLibrarysImage(const void* address, const void* exported, void* handle) {
#if defined(_WIN32)
    auto moduleOf = [](const void* at) {
        HMODULE module = nullptr;
        // With these flags the second argument is an address inside a module, not a name, and the
        // module's reference count stays as it was, so there is no handle to release. An address
        // in no module leaves module null.
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(at), &module);
        return module;
    };
    return moduleOf(address) == static_cast<HMODULE>(handle) && moduleOf(exported) == static_cast<HMODULE>(handle);
#else
    (void)handle;  // a dlopen handle is no address; the export's image stands for the library's
    Dl_info at{}, entry{};
    // dladdr returns 0 when it finds no image for an address; equal base addresses mean the same
    // loaded image.
    return dladdr(address, &at) != 0 && dladdr(exported, &entry) != 0 && at.dli_fbase != nullptr &&
           at.dli_fbase == entry.dli_fbase;
#endif
}
}  // namespace

void ExpectTheLibrarysOwnTable(const HostedFilter& filter) {
    SCOPED_TRACE(filter.libraryPath);
    const GetFilterTableFn entry = filter.library.getFilterTable;
    ASSERT_NE(entry, nullptr) << "not loaded from a library";
    FilterTable* table = entry();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(entry(), table) << "each call gives the one table, not a new one";

    PluginLibrary second;
    ASSERT_TRUE(OpenPluginLibrary(filter.libraryPath, &second));
    EXPECT_EQ(second.handle, filter.library.handle) << "a second load is the library already loaded";
    EXPECT_EQ(second.getFilterTable, entry);
    EXPECT_EQ(second.getFilterTable(), table);
    // Gives back only the second load's reference; the call after it would fail if that had
    // unloaded the library.
    ClosePluginLibrary(&second);
    EXPECT_EQ(entry(), table) << "the library stays loaded for the host's own handle";

    EXPECT_TRUE(InTheLibrarysImage(table, reinterpret_cast<const void*>(entry), filter.library.handle))
        << "the table is the library's own data";

    // The host's record holds the table's fields, but for what the host fills in itself.
    const FilterTable& record = filter.record;
    EXPECT_EQ(record.flags, table->flags);
    // EXPECT_EQ compares pointers by address, so an equal text stored elsewhere would not pass.
    EXPECT_EQ(record.name, table->name);
    EXPECT_EQ(record.information, table->information);
    EXPECT_EQ(record.trackCount, table->trackCount);
    EXPECT_EQ(record.trackNames, table->trackNames);
    EXPECT_EQ(record.trackInitialValues, table->trackInitialValues);
    EXPECT_EQ(record.trackLowerBounds, table->trackLowerBounds);
    EXPECT_EQ(record.trackUpperBounds, table->trackUpperBounds);
    EXPECT_EQ(record.checkCount, table->checkCount);
    EXPECT_EQ(record.checkNames, table->checkNames);
    EXPECT_EQ(record.checkInitialValues, table->checkInitialValues);
    EXPECT_EQ(record.processFrame, table->processFrame);
    EXPECT_EQ(record.initFilter, table->initFilter);
    EXPECT_EQ(record.exitFilter, table->exitFilter);
    EXPECT_EQ(record.updateSettings, table->updateSettings);
    EXPECT_EQ(record.handleWindowMessage, table->handleWindowMessage);
    // This field is checked against the library's handle instead of the table, since the host
    // fills it in.
    EXPECT_EQ(record.moduleInstance, filter.library.handle);
}
