// The built Velmora.auf under wine: its table, and the handshake over a real SendMessageA.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "pair/range_state_query.h"
#include "pair/start_controls.h"
#include "testhost/emulator/host.h"
#include "tests/support/filter_names.h"
#include "tests/support/loaded_chain.h"
#include "tests/wine/wine_test_support.h"

namespace {
using namespace start_controls;

// Lets a null name fail as a readable mismatch; building a std::string from a null pointer is
// undefined.
std::string Text(const char* text) { return text ? text : "<null>"; }

TEST(StartLibrary, TableAsTheEditorReadsIt) {
    ASSERT_EQ(GetACP(), 932u) << "wine must run with the Japanese code page";
    Host host;
    HostedFilter* start = host.LoadPlugin(StartLibraryPath());
    ASSERT_NE(start, nullptr) << StartLibraryPath();
    FilterTable* table = start->library.getFilterTable();
    ExpectTheLibrarysOwnTable(*start);
    EXPECT_EQ(table->flags, 0x00040000u);
    EXPECT_EQ(Text(table->name), filter_names::kStart);
    EXPECT_EQ(Text(table->information), std::string(filter_names::kStart) + filter_names::kAuthorSuffix);

    ASSERT_EQ(table->trackCount, 5);
    const char* trackNames[] = {"X\x8D\xC0\x95W", "Y\x8D\xC0\x95W", "\x89\xA1\x95\x9D", "\x8D\x82\x82\xB3", "BMP No."};
    const int32_t upper[] = {1024, 720, 1024, 720, 100};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Text(table->trackNames[i]), trackNames[i]) << "track " << i;
        EXPECT_EQ(table->trackInitialValues[i], 0);
        EXPECT_EQ(table->trackLowerBounds[i], 0);
        EXPECT_EQ(table->trackUpperBounds[i], upper[i]);
    }
    ASSERT_EQ(table->checkCount, 3);
    EXPECT_EQ(Text(table->checkNames[kCheckInsideOnly]),
              "\x94\xCD\x88\xCD\x93\xE0\x82\xCC\x82\xDD\x83t\x83\x42\x83\x8B\x83^\x81[");
    EXPECT_EQ(Text(table->checkNames[kCheckPreview]), "\x94\xCD\x88\xCD\x83`\x83\x46\x83\x62\x83N");
    EXPECT_EQ(Text(table->checkNames[kCheckBitmap]), "\x83r\x83\x62\x83g\x83}\x83\x62\x83v");
    EXPECT_EQ(table->checkInitialValues[kCheckInsideOnly], 1);
    EXPECT_EQ(table->checkInitialValues[kCheckPreview], 0);
    EXPECT_EQ(table->checkInitialValues[kCheckBitmap], 0);

    EXPECT_NE(table->processFrame, nullptr);
    EXPECT_NE(table->initFilter, nullptr);
    EXPECT_NE(table->exitFilter, nullptr);
    EXPECT_NE(table->updateSettings, nullptr);
    EXPECT_NE(table->handleWindowMessage, nullptr);
    EXPECT_EQ(table->trackValues, nullptr);
    EXPECT_EQ(table->checkValues, nullptr);
    EXPECT_EQ(table->services, nullptr);
    EXPECT_EQ(table->settingsWindow, nullptr);
    EXPECT_EQ(table->moduleInstance, nullptr);
    for (int32_t field : table->hostFields108) EXPECT_EQ(field, 0);
}

TEST(StartLibrary, AnswersRangeStateQueryThroughARealWindow) {
    Host host;
    HostedFilter* start = host.LoadPlugin(StartLibraryPath());
    ASSERT_NE(start, nullptr);
    // Initialises just this filter; the settings window that the queries go to must exist
    // afterwards.
    host.InitFilter(start);
    HWND window = static_cast<HWND>(start->record.settingsWindow);
    ASSERT_TRUE(IsWindow(window));

    int32_t* first = nullptr;
    int32_t* second = nullptr;
    SendMessageA(window, kRangeStateQuery, reinterpret_cast<WPARAM>(&first), 0);
    SendMessageA(window, kRangeStateQuery, reinterpret_cast<WPARAM>(&second), 0);
    ASSERT_NE(first, nullptr);
    // Equal addresses show that the words stay in one place between queries, so a caller may
    // compare or keep the pointer while the filter runs.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first[0], 1);  // the host reports the filter active
    for (int word = 1; word <= 10; ++word) EXPECT_EQ(first[word], 0) << "word " << word;

    host.SetActive(start, false);
    SendMessageA(window, kRangeStateQuery, reinterpret_cast<WPARAM>(&second), 0);
    // Read through first, the pointer from before the switch: the words are brought up to date in
    // place, and word 0 goes from 1 to 0.
    EXPECT_EQ(first[0], 0);

    int32_t* untouched = nullptr;
    // The neighbouring message number must not be taken for the query, so the pointer passed with
    // it stays null.
    SendMessageA(window, kRangeStateQuery + 1, reinterpret_cast<WPARAM>(&untouched), 0);
    EXPECT_EQ(untouched, nullptr);
    host.ExitAll();
}
}  // namespace
