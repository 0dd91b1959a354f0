// The built VelmoraExe.auf under wine: its table.
#include <gtest/gtest.h>

#include <string>

#include "testhost/host.h"
#include "tests/wine/wine_test_support.h"

namespace {
TEST(ApplyLibrary, TableAsTheEditorReadsIt) {
    Host host;
    HostedFilter* apply = host.LoadPlugin(ApplyLibraryPath());
    ASSERT_NE(apply, nullptr) << ApplyLibraryPath();
    FilterTable* table = apply->library.getFilterTable();
    EXPECT_EQ(table, apply->library.getFilterTable());
    EXPECT_EQ(table->flags, 0x00140004u);
    EXPECT_EQ(std::string(table->name), "\x83x\x83\x8B\x83\x82\x83\x89\x8E\xC0\x8Ds");
    EXPECT_EQ(std::string(table->information),
              "\x83x\x83\x8B\x83\x82\x83\x89\x8E\xC0\x8Ds version 1.00 by \x83i\x83M\x83\x82");
    EXPECT_EQ(table->trackCount, 0);
    EXPECT_EQ(table->trackNames, nullptr);
    EXPECT_EQ(table->trackUpperBounds, nullptr);
    EXPECT_EQ(table->checkCount, 0);
    EXPECT_EQ(table->checkNames, nullptr);
    EXPECT_NE(table->processFrame, nullptr);
    EXPECT_NE(table->initFilter, nullptr);
    EXPECT_EQ(table->exitFilter, nullptr);
    EXPECT_EQ(table->updateSettings, nullptr);
    EXPECT_EQ(table->handleWindowMessage, nullptr);
}
}  // namespace
