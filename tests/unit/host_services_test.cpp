// Our host's services, as the plug-ins rely on them.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "start/start_callbacks.h"
#include "testhost/emulator/builtin_filters.h"
#include "testhost/emulator/colour_conversion.h"
#include "testhost/emulator/host.h"
#include "testhost/emulator/settings_store.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_host.h"

namespace {
// Greys are held to an exact round trip at each of the 256 levels, while other colours are sampled
// on a grid and allowed a small rounding error.
TEST(HostConversions, BlackWhiteAndGreyAsTheFiltersExpect) {
    const PixelYc black = RgbToYc(PixelRgb{0, 0, 0});
    const PixelYc white = RgbToYc(PixelRgb{255, 255, 255});
    EXPECT_EQ(black.y, 0);
    EXPECT_EQ(white.y, 4096);
    // A grey must carry no colour at all: even one unit of cb or cr would tint what a filter draws
    // from it. The loop variable is an int because a uint8_t could not reach 256 to end the loop.
    for (int v = 0; v < 256; ++v) {
        const PixelYc grey = RgbToYc(PixelRgb{uint8_t(v), uint8_t(v), uint8_t(v)});
        EXPECT_EQ(grey.cb, 0) << v;
        EXPECT_EQ(grey.cr, 0) << v;
        const PixelRgb back = YcToRgb(grey);
        EXPECT_EQ(back.r, v);
        EXPECT_EQ(back.g, v);
        EXPECT_EQ(back.b, v);
    }
    // Colours come back within one step of each channel.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15) {
                // PixelRgb takes its members in the order blue, green, red, so b comes first here.
                // Steps of 15 land on both 0 and 255 (17 * 15), which gives 18 levels a channel
                // and 5832 colours.
                const PixelRgb back = YcToRgb(RgbToYc(PixelRgb{uint8_t(b), uint8_t(g), uint8_t(r)}));
                EXPECT_LE(std::abs(back.r - r) + std::abs(back.g - g) + std::abs(back.b - b), 3)
                    << r << "," << g << "," << b;
            }
}

TEST(HostServicesTable, ConvertsWholeArraysThroughTheTable) {
    Host host;
    // With blue as the first member, {255, 0, 0} is blue and not red; the checks on yc[2].cb and
    // back[2].b depend on that order.
    const PixelRgb rgb[3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}};
    PixelYc yc[3] = {};
    // The 1 is a success flag and not a count, since three pixels are passed.
    EXPECT_EQ(host.Services().convertRgbToYc(yc, rgb, 3), 1);
    EXPECT_EQ(yc[0].y, 0);
    EXPECT_EQ(yc[1].y, 4096);
    EXPECT_GT(yc[2].cb, 0);  // pure blue
    PixelRgb back[3] = {};
    EXPECT_EQ(host.Services().convertYcToRgb(back, yc, 3), 1);
    EXPECT_EQ(back[2].b, 255);
    EXPECT_EQ(back[2].r, 0);
}

TEST(HostFilterList, ListsFiltersInTheOrderTheTestSetsAndReportsActivity) {
    Host host;
    HostedFilter* a = host.AddFilter(BuiltinFilterTable(BuiltinKind::Invert));
    HostedFilter* b = host.AddFilter(BuiltinFilterTable(BuiltinKind::Grey));
    HostServices& services = host.Services();
    EXPECT_EQ(services.getFilterByIndex(0), &a->record);
    EXPECT_EQ(services.getFilterByIndex(1), &b->record);
    // An index outside the list gives null on both sides. ListingInit below ends its loop on that
    // null, so it needs no count of the filters.
    EXPECT_EQ(services.getFilterByIndex(2), nullptr);
    EXPECT_EQ(services.getFilterByIndex(-1), nullptr);
    // The swap reorders the list's handles and leaves the HostedFilter objects where they are, so
    // a and b stay valid while index 0 now answers with b's record.
    std::swap(host.Filters()[0], host.Filters()[1]);
    EXPECT_EQ(services.getFilterByIndex(0), &b->record);
    EXPECT_EQ(services.isFilterActive(&a->record), 1);
    // Activity belongs to the filter and not to its place: a sits at index 1 by now, and switching
    // it off leaves b on.
    host.SetActive(a, false);
    EXPECT_EQ(services.isFilterActive(&a->record), 0);
    EXPECT_EQ(services.isFilterActive(&b->record), 1);
}

// A filter that asks the host what an apply filter asks: the list of filters, through the
// services its own record carries, kept in its store; and whether the first listed is on.
int32_t HOST_CALL ListingInit(FilterTable* record) {
    std::string seen;
    // Going through the record's own services is what ties the answer to one host. Each name is
    // followed by a space, the last one too, and the test's expected string is built the same way.
    for (int32_t i = 0; FilterTable* listed = record->services->getFilterByIndex(i); ++i)
        seen += std::string(listed->name) + " ";
    // The test loads this value after `seen` is gone, so the store has to keep a copy of its own.
    record->services->saveIniString(record, "Seen", seen.c_str());
    record->services->redrawSettingsWindow(record);
    return 1;
}
int32_t HOST_CALL FirstActiveIntoFrame(FilterTable* record, FrameInfo* frame) {
    // The answer travels out in the frame's first pixel, so the frame needs at least one. Both
    // filters of a host ask about the first one listed, not about themselves.
    frame->editBuffer[0].y = int16_t(record->services->isFilterActive(record->services->getFilterByIndex(0)));
    return 1;
}

TEST(HostServicesTable, HostsAliveAtOnceEachServeTheirOwnFilters) {
    std::vector<std::unique_ptr<Host>> hosts;
    // The tables below point into these strings, so the names are declared outside the loop and
    // live as long as the test uses the hosts.
    std::vector<std::vector<std::string>> names(kMostHostsAlive);
    std::vector<std::vector<HostedFilter*>> filters(kMostHostsAlive);
    for (int h = 0; h < kMostHostsAlive; ++h) {
        ASSERT_NO_THROW(hosts.push_back(std::make_unique<Host>()));
        // Both names are in place before the next loop takes c_str() from either: a later
        // push_back could move the strings and leave a table with a dangling name.
        for (int f = 0; f < 2; ++f) names[size_t(h)].push_back("host" + std::to_string(h) + "." + std::to_string(f));
        for (const std::string& name : names[size_t(h)]) {
            // This table ends with each round while the filter is run much later, so what the host
            // works from is its own record and not this object.
            FilterTable table;
            table.name = name.c_str();
            table.initFilter = ListingInit;
            table.processFrame = FirstActiveIntoFrame;
            filters[size_t(h)].push_back(hosts.back()->AddFilter(table));
        }
        // Hosts 0, 3, 6 and so on have their first filter off, so neighbouring hosts give
        // different answers and a mix-up between them shows.
        if (h % 3 == 0) hosts.back()->SetActive(filters[size_t(h)][0], false);
    }
    // All the hosts of the loop above are still alive here, so the limit is reached and one more
    // constructor has to throw.
    EXPECT_THROW(Host oneTooMany, std::length_error);
    // Hosts made before and after the ones that go keep serving their own filters.
    for (int h = 1; h < kMostHostsAlive; h += 4) hosts[size_t(h)].reset();
    for (int h = 0; h < kMostHostsAlive; ++h) {
        // The hosts reset above left null pointers behind. Their entries in `filters` point at
        // filters that went with them and must not be touched.
        if (!hosts[size_t(h)]) continue;
        SCOPED_TRACE("host " + std::to_string(h));
        // ListingInit runs here for both filters, so the value "Seen" and the redraw count exist
        // only from this call on.
        hosts[size_t(h)]->InitAll();
        for (HostedFilter* filter : filters[size_t(h)]) {
            std::string seen;
            ASSERT_TRUE(filter->store->Load("Seen", &seen));
            // For host 2 this is "host2.0 host2.1 ", whichever of its two filters is asked.
            EXPECT_EQ(seen, names[size_t(h)][0] + " " + names[size_t(h)][1] + " ");
            EXPECT_EQ(filter->redrawCount, 1);
            HostFrame frame(1, 1, 1, 1);
            hosts[size_t(h)]->ProcessFrame(filter, frame);
            EXPECT_EQ(frame.At(0, 0).y, h % 3 == 0 ? 0 : 1);
        }
    }
    // An entry given back serves the next host made.
    hosts[1] = std::make_unique<Host>();
    // The new host must start with an empty list and not show the two filters of the host it
    // replaces.
    EXPECT_EQ(hosts[1]->Services().getFilterByIndex(0), nullptr);
}

TEST(HostSettingsStore, LongValuesAreCutToTheCallersBuffer) {
    Host host;
    HostedFilter* filter = host.AddFilter(BuiltinFilterTable(BuiltinKind::Grey));
    HostServices& services = host.Services();
    // The lengths lie on both sides of the limit: 4094 and 4095 characters come back whole, while
    // 4096 and 10000 are cut to 4095, which leaves room for the terminating zero.
    for (size_t length : {4094u, 4095u, 4096u, 10000u}) {
        const std::string value(length, 'v');
        services.saveIniString(&filter->record, "Key", value.c_str());
        std::vector<char> buffer(kIniValueBufferSize, 'x');  // exactly the size: a longer write is caught
        ASSERT_EQ(services.loadIniString(&filter->record, "Key", buffer.data(), ""), 1);
        // The string is read up to its first zero byte, so the x filling would show up in the
        // comparison if the terminator were put too late.
        EXPECT_EQ(std::string(buffer.data()), value.substr(0, std::min<size_t>(length, 4095)));
    }
    std::vector<char> buffer(kIniValueBufferSize, 'x');
    EXPECT_EQ(services.loadIniString(&filter->record, "Missing", buffer.data(), ""), 0);
}

TEST(HostSettingsStore, EachFiltersValuesSurviveARestartOfTheHost) {
    const std::string folder = MakeTemporaryFolder("host-settings");
    ASSERT_FALSE(folder.empty());
    // The value holds what a line of key=value with % escapes could trip over: an equals sign, a
    // percent sign followed by two digits, backslashes and a line break. It comes back unchanged
    // only if saving escapes what loading decodes.
    const std::string awkward = "C:\\pictures\\a=b%20c\nd.bmp";
    {
        // The inner scope destroys the first host before the second opens the same folder, which
        // is what makes this a restart.
        Host host(folder);
        HostedFilter* one = host.AddFilter(BuiltinFilterTable(BuiltinKind::Grey), "one");
        HostedFilter* two = host.AddFilter(BuiltinFilterTable(BuiltinKind::Invert), "two");
        host.Services().saveIniString(&one->record, "Path", awkward.c_str());
        // The same key under another filter: it must neither replace the path of "one" nor be
        // counted among its entries below.
        host.Services().saveIniString(&two->record, "Path", "other");
        host.Services().saveIniString(&one->record, "Empty", "");
    }
    Host host(folder);
    HostedFilter* one = host.AddFilter(BuiltinFilterTable(BuiltinKind::Grey), "one");
    HostedFilter* two = host.AddFilter(BuiltinFilterTable(BuiltinKind::Invert), "two");
    std::vector<char> buffer(kIniValueBufferSize);
    ASSERT_EQ(host.Services().loadIniString(&one->record, "Path", buffer.data(), ""), 1);
    EXPECT_EQ(std::string(buffer.data()), awkward);
    ASSERT_EQ(host.Services().loadIniString(&two->record, "Path", buffer.data(), ""), 1);
    EXPECT_EQ(std::string(buffer.data()), "other");
    ASSERT_EQ(host.Services().loadIniString(&one->record, "Empty", buffer.data(), ""), 1);
    EXPECT_EQ(std::string(buffer.data()), "");
    EXPECT_EQ(one->store->Entries().size(), 2u);
}
TEST(HostSettingsStore, AHandEditedFileWithBrokenEscapesStillLoads) {
    const std::string file = MakeTemporaryFolder("host-settings-edited") + "/edited.ini";
    {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        // fputs writes the percent signs as they stand. On the last line the first plain equals
        // sign splits key from value, and only then do the escapes decode, giving "Key=" and
        // "a=b".
        std::fputs("BmpFileName13=bad%zzescape\nBmpFilePath13=ends in %4\nno equals sign\nKey%3D=a%3Db\n", out);
        std::fclose(out);
    }
    SettingsStore store(file);
    std::string value;
    ASSERT_TRUE(store.Load("BmpFileName13", &value));
    // "zz" is not a pair of hex digits, so the percent sign is kept as text. The same goes for
    // "%4" below, where the value ends after one digit.
    EXPECT_EQ(value, "bad%zzescape");
    ASSERT_TRUE(store.Load("BmpFilePath13", &value));
    EXPECT_EQ(value, "ends in %4");
    ASSERT_TRUE(store.Load("Key=", &value));
    EXPECT_EQ(value, "a=b");
    // Four lines were written; the one without an equals sign gives no entry.
    EXPECT_EQ(store.Entries().size(), 3u);
}

// A store written on Windows ends its lines in CR LF: read as LF, the slot's path
// names its file, survives InitFilter, and ExitFilter writes it back as it was.
TEST(HostSettingsStore, LinesEndingInCrLfReadAsLf) {
    const std::string folder = MakeTemporaryFolder("host-settings-crlf");
    const std::string mask = folder + "/mask.bmp";
    {
        std::FILE* picture = std::fopen(mask.c_str(), "wb");
        ASSERT_NE(picture, nullptr);
        // Two bytes are enough here, because the test never ticks the bitmap box and so never has
        // the picture decoded.
        std::fputs("BM", picture);
        std::fclose(picture);
        std::FILE* out = std::fopen((folder + "/start.ini").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        // The doubled percent sign prints as one, so the file holds "a%0Db": a carriage return
        // escaped inside the value, unlike the bare ones that end the lines.
        std::fprintf(out, "BmpFileName3=mask.bmp\r\nBmpFilePath3=%s\r\nOther=a%%0Db\r\n", mask.c_str());
        std::fclose(out);
    }
    struct Case {
        const char* key;
        std::string value;
    };
    const Case cases[] = {{"BmpFileName3", "mask.bmp"}, {"BmpFilePath3", mask}, {"Other", "a\rb"}};
    const SettingsStore store(folder + "/start.ini");
    for (const Case& c : cases) {
        std::string value;
        ASSERT_TRUE(store.Load(c.key, &value)) << c.key;
        EXPECT_EQ(value, c.value) << c.key << ": an escaped CR inside a value stays";
    }

    // The start filter keeps its state in a library shared by the whole program, so it is reset
    // before the host is made and again after it is gone.
    ResetStartLibrary();
    {
        Host host(folder);
        HostedFilter* start = host.AddFilter(*StartFilterTable(), "start");
        host.InitFilter(start);
        host.ExitAll();
        for (const Case& c : cases) {
            // The filter is not expected to write this key back. Building a std::string makes this
            // a comparison of characters and not of pointers.
            if (c.key == std::string("Other")) continue;
            std::string saved;
            // The log of saves is read, not the stored values: those were loaded from the file
            // already and would look right even if ExitFilter wrote nothing. Without a break, the
            // last save of a key counts.
            for (const auto& entry : start->store->SaveLog())
                if (entry.first == c.key) saved = entry.second;
            EXPECT_EQ(saved, c.value) << c.key << " as ExitFilter wrote it";
        }
    }
    ResetStartLibrary();
}
}  // namespace
