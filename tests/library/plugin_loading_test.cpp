// The built plug-ins, loaded as shared libraries by our host.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>

#include "pair/range_state_query.h"
#include "pair/start_controls.h"
#include "testhost/native/native_system.h"
#include "testhost/emulator/host.h"
#include "tests/support/filter_names.h"
#include "tests/support/loaded_chain.h"
#include "tests/support/native_query.h"

namespace {
using namespace start_controls;

void Fill(HostFrame& frame, int16_t base) {
    for (size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = PixelYc{int16_t(base + i), 0, 0};
}

// The block the start filter names in its answer to RangeStateQuery.
void* QueryRangeState(HostedFilter* start) { return QueryRangeStateOf(*start); }

// Both libraries loaded, nothing in between, and an inside restore of the top left w x h.
class PluginLoading : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(chain.Loaded()); }
    void RestoreInside(int32_t w, int32_t h) {
        chain.host.SetCheck(chain.start, kCheckInsideOnly, 0);
        chain.host.SetTrack(chain.start, kTrackWidth, w);
        chain.host.SetTrack(chain.start, kTrackHeight, h);
    }
    LoadedChain chain{VELMORA_START_LIBRARY, VELMORA_APPLY_LIBRARY, "", {}};
    Host& host = chain.host;
    HostedFilter* const& start = chain.start;
    HostedFilter* const& apply = chain.apply;
};

TEST_F(PluginLoading, BothLibrariesRegisterTheirFilters) {
    EXPECT_STREQ(start->record.name, filter_names::kStart);
    EXPECT_STREQ(apply->record.name, filter_names::kApply);
    EXPECT_EQ(start->record.flags, 0x00040000u);
    EXPECT_EQ(apply->record.flags, 0x00140004u);
    ExpectTheLibrarysOwnTable(*start);
    ExpectTheLibrarysOwnTable(*apply);
}

TEST_F(PluginLoading, TheApplyFilterBindsThroughTheHostsList) {
    // The start filter's own answer gives the block the apply filter now reads.
    ASSERT_NE(QueryRangeState(start), nullptr);

    RestoreInside(2, 1);
    HostFrame frame(4, 2, 4, 2);
    Fill(frame, 100);
    EXPECT_EQ(host.ProcessFrame(start, frame), 1);
    for (auto& pixel : frame.pixels) pixel.y = -1;  // what a filter in between would do
    EXPECT_EQ(host.ProcessFrame(apply, frame), 1);
    EXPECT_EQ(frame.At(0, 0).y, 100);
    EXPECT_EQ(frame.At(0, 1).y, 101);
    EXPECT_EQ(frame.At(0, 2).y, -1);
    EXPECT_EQ(frame.At(1, 0).y, -1);
}

// The start library goes away and comes back while the apply library stays:
// the apply filter never reads the old library's memory.
TEST_F(PluginLoading, StartLibraryReloadedWhileTheApplyLibraryStays) {
    RestoreInside(1, 1);
    HostFrame frame(3, 3, 3, 3);
    Fill(frame, 10);
    host.RunChain(frame);

    void* oldBlock = QueryRangeState(start);
    ASSERT_NE(oldBlock, nullptr);

    // While the library is closed its old pages become unreadable, so that the
    // library comes back elsewhere and any read of the old block faults.
    struct Blocker {
        void* page;
        void* mapped = nullptr;
    } blocker{reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(oldBlock) & ~uintptr_t(4095))};
    auto block = [](void* context) {
        auto* b = static_cast<Blocker*>(context);
        b->mapped = mmap(b->page, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    };
    ASSERT_TRUE(host.Reload(start, block, &blocker));
    ASSERT_EQ(blocker.mapped, blocker.page) << "the old library's page could not be blocked";
    host.SetCheck(start, kCheckInsideOnly, 0);
    Fill(frame, 40);
    host.ProcessFrame(start, frame);
    frame.pixels[0].y = -1;
    frame.pixels[1].y = -1;
    EXPECT_EQ(host.ProcessFrame(apply, frame), 1);
    EXPECT_EQ(frame.pixels[0].y, 40) << "the reloaded library's snapshot is put back";
    EXPECT_EQ(frame.pixels[1].y, -1);
    munmap(blocker.mapped, 4096);

    host.Unload(start);  // gone for good: its window with it
    Fill(frame, 20);
    const std::vector<PixelYc> untouched = frame.pixels;
    EXPECT_EQ(host.ProcessFrame(apply, frame), 1);
    EXPECT_EQ(std::memcmp(frame.pixels.data(), untouched.data(), untouched.size() * sizeof(PixelYc)), 0);
}
}  // namespace
