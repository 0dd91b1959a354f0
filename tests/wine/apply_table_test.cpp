// The built VelmoraExe.auf under wine: its table.
#include <gtest/gtest.h>

#include "testhost/emulator/host.h"
#include "tests/support/loaded_chain.h"
#include "tests/support/table_expectations.h"
#include "tests/wine/wine_test_support.h"

namespace {
TEST(ApplyLibrary, TableAsTheEditorReadsIt) {
    Host host;
    HostedFilter* apply = host.LoadPlugin(ApplyLibraryPath());
    ASSERT_NE(apply, nullptr) << ApplyLibraryPath();
    FilterTable* table = apply->library.getFilterTable();
    ExpectTheLibrarysOwnTable(*apply);
    ExpectApplyTable(*table);
}
}  // namespace
