// The start filter's answer to RangeStateQuery and its grow-only buffers.
#include <gtest/gtest.h>

#include <cstring>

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
    std::unique_ptr<Host> host;
    HostedFilter* start = nullptr;
};

TEST_F(RangeStateQueryTest, AnswersWithOneAddressBeforeAnyFrameAndAfterwards) {
    RangeStateBlock* first = Query();
    ASSERT_EQ(first, &StartLibrary.RangeState);
    EXPECT_EQ(StartLibrary.RangeState.activity, 1);
    const int32_t* words = reinterpret_cast<const int32_t*>(first);
    for (int word = 1; word <= 10; ++word) EXPECT_EQ(words[word], 0) << "word " << word;
    // The apply filter keeps the address: frames that reserve the buffers, an exit and a new start
    // leave the block where it was.
    host->InitFilter(start);
    HostFrame frame(6, 4, 8, 4);
    host->ProcessFrame(start, frame);
    EXPECT_NE(first->snapshot, nullptr);
    EXPECT_EQ(Query(), first);
    host->ExitAll();
    EXPECT_EQ(Query(), first);
    host->InitFilter(start);
    host->ProcessFrame(start, frame);
    EXPECT_EQ(Query(), first);
}

TEST_F(RangeStateQueryTest, ReportsTheHostsActivityButZeroAfterAPreviewFrame) {
    host->SetActive(start, false);
    Query();
    EXPECT_EQ(StartLibrary.RangeState.activity, 0);
    host->SetActive(start, true);
    Query();
    EXPECT_EQ(StartLibrary.RangeState.activity, 1);

    HostFrame frame(4, 3, 4, 3);
    host->SetCheck(start, kCheckPreview, 1, false);  // preview on
    host->ProcessFrame(start, frame);
    Query();
    EXPECT_EQ(StartLibrary.RangeState.activity, 0);
}

TEST_F(RangeStateQueryTest, OtherMessagesAndANullReplyAddressChangeNothing) {
    StartLibrary.RangeState.activity = 77;
    EXPECT_EQ(Query(kRangeStateQuery + 1), nullptr);
    EXPECT_EQ(start->record.handleWindowMessage(nullptr, kRangeStateQuery, 0, 0, nullptr, &start->record), 0);
    EXPECT_EQ(start->record.handleWindowMessage(nullptr, 0x0111, 0, 0, nullptr, &start->record), 0);
    EXPECT_EQ(StartLibrary.RangeState.activity, 77);
}

class PixelBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStartLibrary();
        native_system::AllowAllMemory();
    }
    void TearDown() override {
        native_system::AllowAllMemory();
        ResetStartLibrary();
    }
    std::unique_ptr<Host> host_;
};

TEST_F(PixelBufferTest, StartWithNoBuffersAndReleaseBackToMinusOne) {
    StartLibraryState state;
    EXPECT_EQ(state.SnapshotCapacity, -1);
    EXPECT_EQ(state.MaskCapacity, -1);
    ReserveSnapshotBuffer(state.RangeState, state.SnapshotCapacity, 12);
    ReserveMaskBuffer(state.RangeState, state.MaskCapacity, 7);
    ASSERT_NE(state.RangeState.snapshot, nullptr);
    ASSERT_NE(state.RangeState.mask, nullptr);
    std::memset(state.RangeState.snapshot, 0xAB, 12 * sizeof(PixelYc));  // the whole count is usable
    EXPECT_EQ(native_system::LiveBytes(kNativeSharedMemory), (12 + 7) * sizeof(PixelYc));
    ReleaseSnapshotBuffer(state.RangeState, state.SnapshotCapacity);
    ReleaseMaskBuffer(state.RangeState, state.MaskCapacity);
    EXPECT_EQ(state.RangeState.snapshot, nullptr);
    EXPECT_EQ(state.RangeState.mask, nullptr);
    EXPECT_EQ(state.SnapshotCapacity, -1);
    EXPECT_EQ(state.MaskCapacity, -1);
    EXPECT_EQ(native_system::LiveBlocks(kNativeSharedMemory), 0u);
}

TEST_F(PixelBufferTest, ZeroPixelsGetNoMemoryButSetTheCapacity) {
    StartLibraryState state;
    ReserveMaskBuffer(state.RangeState, state.MaskCapacity, 0);
    EXPECT_EQ(state.RangeState.mask, nullptr);
    EXPECT_EQ(state.MaskCapacity, 0);
    EXPECT_EQ(native_system::LiveBlocks(kNativeSharedMemory), 0u);
}

TEST_F(PixelBufferTest, RefusedMemoryKeepsTheRequestedCapacity) {
    StartLibraryState state;
    native_system::RefuseMemory(kNativeSharedMemory, 0);
    ReserveSnapshotBuffer(state.RangeState, state.SnapshotCapacity, 100);
    EXPECT_EQ(state.RangeState.snapshot, nullptr);
    EXPECT_EQ(state.SnapshotCapacity, 100);
    native_system::AllowAllMemory();
    ReserveSnapshotBuffer(state.RangeState, state.SnapshotCapacity, 101);
    EXPECT_NE(state.RangeState.snapshot, nullptr);
    ReleaseSnapshotBuffer(state.RangeState, state.SnapshotCapacity);
}

TEST_F(PixelBufferTest, SnapshotGrowsOnlyWithTheFrame) {
    host_ = std::make_unique<Host>();
    HostedFilter* start = host_->AddFilter(*StartFilterTable(), "start");
    HostFrame large(8, 6, 10, 6);
    for (size_t i = 0; i < large.pixels.size(); ++i) large.pixels[i] = PixelYc{int16_t(i), 1, 2};
    host_->ProcessFrame(start, large);
    PixelYc* first = StartLibrary.RangeState.snapshot;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(StartLibrary.SnapshotCapacity, 60);

    HostFrame small(2, 2, 3, 2);
    host_->ProcessFrame(start, small);
    EXPECT_EQ(StartLibrary.RangeState.snapshot, first);
    EXPECT_EQ(StartLibrary.SnapshotCapacity, 60);

    HostFrame larger(8, 8, 10, 8);
    host_->ProcessFrame(start, larger);
    EXPECT_EQ(StartLibrary.SnapshotCapacity, 80);
    EXPECT_EQ(native_system::LiveBlocks(kNativeSharedMemory), 1u);

    host_->ExitAll();
    EXPECT_EQ(StartLibrary.RangeState.snapshot, nullptr);
    EXPECT_EQ(StartLibrary.SnapshotCapacity, -1);
    host_->ProcessFrame(start, small);  // the first need after a release reserves again
    EXPECT_EQ(StartLibrary.SnapshotCapacity, 6);
}

TEST_F(PixelBufferTest, RefusedSnapshotPassesTheFrameOnUnchanged) {
    host_ = std::make_unique<Host>();
    HostedFilter* start = host_->AddFilter(*StartFilterTable(), "start");
    native_system::RefuseMemory(kNativeSharedMemory, 0);
    HostFrame frame(4, 4, 4, 4);
    frame.pixels[5] = PixelYc{100, 2, 3};
    std::vector<PixelYc> before = frame.pixels;
    EXPECT_EQ(host_->ProcessFrame(start, frame), 1);
    EXPECT_EQ(StartLibrary.RangeState.snapshot, nullptr);
    EXPECT_EQ(StartLibrary.SnapshotCapacity, 16);
    EXPECT_EQ(std::memcmp(frame.pixels.data(), before.data(), before.size() * sizeof(PixelYc)), 0);
}
}  // namespace
