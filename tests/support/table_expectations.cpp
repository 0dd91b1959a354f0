/*
 * Checks the apply filter's table field by field: no tracks, no check boxes, and only the process
 * and init callbacks set. EXPECT is used throughout, so one run reports every field that differs.
 */
#include "tests/support/filter_names.h"
#include "tests/support/table_expectations.h"

#include <gtest/gtest.h>

#include <string>

void ExpectApplyTable(const FilterTable& table) {
    EXPECT_EQ(table.flags, 0x00140004u);
    // Wrapping in std::string compares the text, not the addresses.
    EXPECT_EQ(std::string(table.name), filter_names::kApply);
    EXPECT_EQ(std::string(table.information), std::string(filter_names::kApply) + filter_names::kAuthorSuffix);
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
