// The start filter's answer to RangeStateQuery and its grow-only buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pair/range_state_query.h"
#include "pair/start_controls.h"
#include "testhost/native/native_system_control.h"
#include "start/range_state_writer.h"
#include "start/start_callbacks.h"
#include "start/start_library.h"
#include "tests/support/native_query.h"
#include "tests/support/test_host.h"

namespace {
using namespace start_controls;

// Checks the block the start filter hands out through its window message handler, and the snapshot
// and mask buffers that hang from it. Frames, exits and host settings go in through a Host, and
// the results are read back from the global StartLibrary; tests of the buffers alone use a
// StartLibraryState of their own. The library and the memory refusals outlive a test, so both
// fixtures reset them before and after. A buffer's capacity is -1 until the first reservation,
// then the pixel count last asked for, even if no memory came.
class RangeStateQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStartLibrary();
        native_system::AllowAllMemory();
        host = std::make_unique<Host>();
        start = host->AddFilter(*StartFilterTable(), "start");
    }
    void TearDown() override {
        native_system::AllowAllMemory();
        ResetStartLibrary();
    }
    RangeStateBlock* Query(uint32_t message = kRangeStateQuery) { return QueryRangeStateOf(*start, message); }
    // Destroyed after TearDown, so the host still exists while the library is being reset.
    std::unique_ptr<Host> host;
    HostedFilter* start = nullptr;
};

TEST_F(RangeStateQueryTest, AnswersWithOneAddressBeforeAnyFrameAndAfterwards) {
    RangeStateBlock* first = Query();
    ASSERT_EQ(first, &StartLibrary.Range.Block());
    EXPECT_EQ(StartLibrary.Range.Block().activity, 1);
    // Read as plain 32-bit words: word 0 is the activity just checked, and the ten after it must
    // still be zero because no frame has run.
    const int32_t* words = reinterpret_cast<const int32_t*>(first);
    for (int word = 1; word <= 10; ++word) EXPECT_EQ(words[word], 0) << "word " << word;
    // The apply filter keeps the address: frames that reserve the buffers, an exit and a new start
    // leave the block where it was.
    host->InitFilter(start);
    HostFrame frame(6, 4, 8, 4);
    host->ProcessFrame(start, frame);
    // Shows that the frame really reserved memory, so the unchanged address below is not just that
    // of an idle block.
    EXPECT_NE(first->snapshot, nullptr);
    EXPECT_EQ(Query(), first);
    // The exit frees the buffers but not the block, which is a member of the library's state and
    // so has no allocation to lose.
    host->ExitAll();
    EXPECT_EQ(Query(), first);
    host->InitFilter(start);
    host->ProcessFrame(start, frame);
    EXPECT_EQ(Query(), first);
}

TEST_F(RangeStateQueryTest, ReportsTheHostsActivityButZeroAfterAPreviewFrame) {
    host->SetActive(start, false);
    Query();
    EXPECT_EQ(StartLibrary.Range.Block().activity, 0);
    host->SetActive(start, true);
    Query();
    EXPECT_EQ(StartLibrary.Range.Block().activity, 1);

    HostFrame frame(4, 3, 4, 3);
    host->SetCheck(start, kCheckPreview, 1, false);  // preview on
    host->ProcessFrame(start, frame);
    // The host still reports the filter active from the call above, so a 0 here can come only from
    // the preview frame.
    Query();
    EXPECT_EQ(StartLibrary.Range.Block().activity, 0);
}

TEST_F(RangeStateQueryTest, OtherMessagesAndANullReplyAddressChangeNothing) {
    Query();  // word 0 is 1, the host's answer
    host->SetActive(start, false);  // a query now would write 0
    EXPECT_EQ(Query(kRangeStateQuery + 1), nullptr);
    // Goes straight to the handler with the right message number but zero for the reply address:
    // it must return 0 without writing there or refreshing the activity.
    EXPECT_EQ(start->record.handleWindowMessage(nullptr, kRangeStateQuery, 0, 0, nullptr, &start->record), 0);
    EXPECT_EQ(start->record.handleWindowMessage(nullptr, 0x0111, 0, 0, nullptr, &start->record), 0);
    // The stale 1 is the proof: had one of the three calls been taken as a query, the inactive
    // host would have made it 0.
    EXPECT_EQ(StartLibrary.Range.Block().activity, 1);
}

class PixelBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStartLibrary();
        native_system::AllowAllMemory();
    }
    void TearDown() override {
        // The refused-snapshot test ends with its refusal still in force, and a failed ASSERT can
        // leave one too, so it is lifted here before the next test.
        native_system::AllowAllMemory();
        ResetStartLibrary();
    }
    // Stays null in the tests that work on a local StartLibraryState.
    std::unique_ptr<Host> host_;
};

TEST_F(PixelBufferTest, StartWithNoBuffersAndReleaseBackToMinusOne) {
    StartLibraryState state;
    EXPECT_EQ(state.Range.SnapshotCapacity(), -1);
    EXPECT_EQ(state.Range.MaskCapacity(), -1);
    const std::vector<PixelYc> frame(12, PixelYc{1, 2, 3});
    state.Range.TakeSnapshot(frame.data(), 4, 3);
    // A region of 7 by 1 tracks needs 7 mask pixels, beside the 4 x 3 = 12 of the snapshot.
    PixelYc* mask = state.Range.ReserveMaskFor(RegionTracks{0, 0, 7, 1});
    ASSERT_NE(state.Range.Block().snapshot, nullptr);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(state.Range.Block().mask, mask);
    EXPECT_EQ(std::memcmp(state.Range.Block().snapshot, frame.data(), 12 * sizeof(PixelYc)), 0);
    std::memset(mask, 0xAB, 7 * sizeof(PixelYc));  // the whole count is usable
    EXPECT_EQ(state.Range.SnapshotCapacity(), 12);
    EXPECT_EQ(state.Range.MaskCapacity(), 7);
    // 19 pixels of 6 bytes, 114 in all: the two buffers are exact in size and nothing else is live
    // in shared memory.
    EXPECT_EQ(native_system::LiveBytes(kNativeSharedMemory), (12 + 7) * sizeof(PixelYc));
    state.Range.ReleaseAll();
    EXPECT_EQ(state.Range.Block().snapshot, nullptr);
    EXPECT_EQ(state.Range.Block().mask, nullptr);
    // Back to -1 and not 0, since 0 is a capacity in its own right: that of a request for no
    // pixels.
    EXPECT_EQ(state.Range.SnapshotCapacity(), -1);
    EXPECT_EQ(state.Range.MaskCapacity(), -1);
    EXPECT_EQ(native_system::LiveBlocks(kNativeSharedMemory), 0u);
}

TEST_F(PixelBufferTest, ZeroPixelsGetNoMemoryButSetTheCapacity) {
    StartLibraryState state;
    EXPECT_EQ(state.Range.ReserveMaskFor(RegionTracks{0, 0, 0, 5}), nullptr);
    EXPECT_EQ(state.Range.Block().mask, nullptr);
    EXPECT_EQ(state.Range.MaskCapacity(), 0);
    // Multiplied as they stand, -3 and -4 would give 12 pixels, so each side has to be raised to 0
    // before the product is taken.
    EXPECT_EQ(state.Range.ReserveMaskFor(RegionTracks{0, 0, -3, -4}), nullptr) << "negative sides count as 0";
    EXPECT_EQ(state.Range.MaskCapacity(), 0);
    EXPECT_EQ(native_system::LiveBlocks(kNativeSharedMemory), 0u);
}

TEST_F(PixelBufferTest, RefusedMemoryKeepsTheRequestedCapacity) {
    StartLibraryState state;
    // One pixel more than 10 x 10, because the last snapshot below reads 101.
    const std::vector<PixelYc> frame(101);
    native_system::RefuseMemory(kNativeSharedMemory, 0);
    state.Range.TakeSnapshot(frame.data(), 10, 10);
    EXPECT_EQ(state.Range.Block().snapshot, nullptr);
    // The count is recorded although the request failed. This keeps a filter short of memory from
    // asking again on each frame of the same size.
    EXPECT_EQ(state.Range.SnapshotCapacity(), 100);
    native_system::AllowAllMemory();
    state.Range.TakeSnapshot(frame.data(), 10, 10);
    EXPECT_EQ(state.Range.Block().snapshot, nullptr) << "the same count is not asked for again";
    // 101 is above the recorded 100, so memory is asked for again and now granted.
    state.Range.TakeSnapshot(frame.data(), 101, 1);
    EXPECT_NE(state.Range.Block().snapshot, nullptr);
    // The product is 2 to the power 32, which would wrap to 0 in 32 bits; it must end in a null
    // mask, not in a small block.
    EXPECT_EQ(state.Range.ReserveMaskFor(RegionTracks{0, 0, 65536, 65536}), nullptr) << "past a signed count";
    state.Range.ReleaseAll();
}

TEST_F(PixelBufferTest, SnapshotGrowsOnlyWithTheFrame) {
    host_ = std::make_unique<Host>();
    HostedFilter* start = host_->AddFilter(*StartFilterTable(), "start");
    HostFrame large(8, 6, 10, 6);
    for (size_t i = 0; i < large.pixels.size(); ++i) large.pixels[i] = PixelYc{int16_t(i), 1, 2};
    host_->ProcessFrame(start, large);
    PixelYc* first = StartLibrary.Range.Block().snapshot;
    ASSERT_NE(first, nullptr);
    // 10 x 6 from the frame's last two sizes, not the 8 x 6 of the first two.
    EXPECT_EQ(StartLibrary.Range.SnapshotCapacity(), 60);

    HostFrame small(2, 2, 3, 2);
    host_->ProcessFrame(start, small);
    // 3 x 2 = 6 pixels fit in 60, so the block stays in place and keeps its larger capacity.
    EXPECT_EQ(StartLibrary.Range.Block().snapshot, first);
    EXPECT_EQ(StartLibrary.Range.SnapshotCapacity(), 60);

    HostFrame larger(8, 8, 10, 8);
    host_->ProcessFrame(start, larger);
    EXPECT_EQ(StartLibrary.Range.SnapshotCapacity(), 80);
    // One live block after growing from 60 to 80 means the old one was freed, not left behind.
    EXPECT_EQ(native_system::LiveBlocks(kNativeSharedMemory), 1u);

    host_->ExitAll();
    EXPECT_EQ(StartLibrary.Range.Block().snapshot, nullptr);
    EXPECT_EQ(StartLibrary.Range.SnapshotCapacity(), -1);
    host_->ProcessFrame(start, small);  // the first need after a release reserves again
    // 6 and not 80: the release forgot the earlier size, so growth starts over from the frame at
    // hand.
    EXPECT_EQ(StartLibrary.Range.SnapshotCapacity(), 6);
}

TEST_F(PixelBufferTest, RefusedSnapshotPassesTheFrameOnUnchanged) {
    host_ = std::make_unique<Host>();
    HostedFilter* start = host_->AddFilter(*StartFilterTable(), "start");
    native_system::RefuseMemory(kNativeSharedMemory, 0);
    HostFrame frame(4, 4, 4, 4);
    frame.pixels[5] = PixelYc{100, 2, 3};
    std::vector<PixelYc> before = frame.pixels;
    EXPECT_EQ(host_->ProcessFrame(start, frame), 1);
    EXPECT_EQ(StartLibrary.Range.Block().snapshot, nullptr);
    // The 4 x 4 request is remembered even though the pointer is null, so code that needs the
    // snapshot must test the pointer, not the capacity.
    EXPECT_EQ(StartLibrary.Range.SnapshotCapacity(), 16);
    EXPECT_EQ(std::memcmp(frame.pixels.data(), before.data(), before.size() * sizeof(PixelYc)), 0);
}
}  // namespace
