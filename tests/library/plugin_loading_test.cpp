// The built plug-ins, loaded as shared libraries by our host.
#include <gtest/gtest.h>

#include <cstring>

#include "host/range_state_query.h"
#include "platform/native/native_system.h"
#include "testhost/host.h"

namespace {
const char kStartName[] = "\x83x\x83\x8B\x83\x82\x83\x89\x8AJ\x8En";  // ベルモラ開始
const char kApplyName[] = "\x83x\x83\x8B\x83\x82\x83\x89\x8E\xC0\x8Ds";  // ベルモラ実行

TEST(PluginLoading, BothLibrariesRegisterTheirFilters) {
    Host host;
    HostedFilter* start = host.LoadPlugin(VELMORA_START_LIBRARY);
    HostedFilter* apply = host.LoadPlugin(VELMORA_APPLY_LIBRARY);
    ASSERT_NE(start, nullptr);
    ASSERT_NE(apply, nullptr);
    EXPECT_STREQ(start->record.name, kStartName);
    EXPECT_STREQ(apply->record.name, kApplyName);
    EXPECT_EQ(start->record.flags, 0x00040000u);
    EXPECT_EQ(apply->record.flags, 0x00140004u);
    EXPECT_EQ(start->library.getFilterTable(), start->library.getFilterTable());
}

TEST(PluginLoading, TheApplyFilterBindsThroughTheHostsList) {
    Host host;
    HostedFilter* start = host.LoadPlugin(VELMORA_START_LIBRARY);
    HostedFilter* apply = host.LoadPlugin(VELMORA_APPLY_LIBRARY);
    ASSERT_TRUE(start && apply);
    host.InitAll();

    // The start filter's own answer gives the block the apply filter now reads.
    void* block = nullptr;
    NativeSystemSendMessage(static_cast<NativeWindow*>(start->record.settingsWindow), kRangeStateQuery,
                            reinterpret_cast<uintptr_t>(&block), 0);
    ASSERT_NE(block, nullptr);

    host.SetCheck(start, 0, 0);  // inside restore
    host.SetTrack(start, 2, 2);
    host.SetTrack(start, 3, 1);
    HostFrame frame(4, 2, 4, 2);
    for (size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = PixelYc{int16_t(100 + i), 0, 0};
    EXPECT_EQ(host.ProcessFrame(start, frame), 1);
    for (auto& pixel : frame.pixels) pixel.y = -1;  // what a filter in between would do
    EXPECT_EQ(host.ProcessFrame(apply, frame), 1);
    EXPECT_EQ(frame.At(0, 0).y, 100);
    EXPECT_EQ(frame.At(0, 1).y, 101);
    EXPECT_EQ(frame.At(0, 2).y, -1);
    EXPECT_EQ(frame.At(1, 0).y, -1);
    host.ExitAll();
}
}  // namespace
