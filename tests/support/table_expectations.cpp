#include "tests/support/table_expectations.h"

#include <gtest/gtest.h>

#include <string>

void ExpectApplyTable(const FilterTable& table) {
    EXPECT_EQ(table.flags, 0x00140004u);
    EXPECT_EQ(std::string(table.name), "\x83x\x83\x8B\x83\x82\x83\x89\x8E\xC0\x8Ds");  // ベルモラ実行
    EXPECT_EQ(std::string(table.information),
              "\x83x\x83\x8B\x83\x82\x83\x89\x8E\xC0\x8Ds version 1.00 by \x83i\x83M\x83\x82");
    EXPECT_EQ(table.trackCount, 0);
    EXPECT_EQ(table.trackNames, nullptr);
    EXPECT_EQ(table.trackUpperBounds, nullptr);
    EXPECT_EQ(table.checkCount, 0);
    EXPECT_EQ(table.checkNames, nullptr);
    EXPECT_NE(table.processFrame, nullptr);
    EXPECT_NE(table.initFilter, nullptr);
    EXPECT_EQ(table.exitFilter, nullptr);
    EXPECT_EQ(table.updateSettings, nullptr);
    EXPECT_EQ(table.handleWindowMessage, nullptr);
}
