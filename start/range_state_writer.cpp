/*
 * Fills in the shared range block: its rectangle, its two pixel buffers and the answer to a state
 * query. Both buffers go through one Reserve and Release pair, which updates the address word
 * together with a capacity kept outside the block. Reserving replaces the buffer without comparing
 * sizes, so the check against the capacity is left to the caller.
 */
#include "start/range_state_writer.h"

#include <algorithm>
#include <cstdint>

#include "pair/range_state_query.h"
#include "platform/platform.h"

namespace {
// Added in 64 bits because signed 32-bit overflow is undefined: 2147483647 + 1 gives 2147483647.
int32_t SaturatedSum(int32_t a, int32_t b) {
    const int64_t sum = int64_t(a) + b;
    return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

void Reserve(PixelYc*& address, int32_t& capacity, int32_t pixelCount) {
    if (address) {
        PlatformReleaseSharedMemory(address);
        address = nullptr;
    }
    capacity = pixelCount;
    // A count whose bytes do not fit the address space is refused like memory.
    if (pixelCount > 0 && size_t(pixelCount) <= SIZE_MAX / sizeof(PixelYc))
        address = static_cast<PixelYc*>(PlatformReserveSharedMemory(size_t(pixelCount) * sizeof(PixelYc)));
}

void Release(PixelYc*& address, int32_t& capacity) {
    if (address) PlatformReleaseSharedMemory(address);
    address = nullptr;
    // -1 rather than 0, so that even a request for 0 pixels exceeds it and goes through Reserve.
    capacity = -1;
}
}  // namespace

void PublishRectangle(RangeStateBlock& range, int32_t x, int32_t y, int32_t width, int32_t height) {
    range.left = x;
    range.top = y;
    range.right = SaturatedSum(x, width);
    range.bottom = SaturatedSum(y, height);
}

void ReserveSnapshotBuffer(RangeStateBlock& range, int32_t& snapshotCapacity, int32_t pixelCount) {
    Reserve(range.snapshot, snapshotCapacity, pixelCount);
}
void ReserveMaskBuffer(RangeStateBlock& range, int32_t& maskCapacity, int32_t pixelCount) {
    Reserve(range.mask, maskCapacity, pixelCount);
}
void ReleaseSnapshotBuffer(RangeStateBlock& range, int32_t& snapshotCapacity) {
    Release(range.snapshot, snapshotCapacity);
}
void ReleaseMaskBuffer(RangeStateBlock& range, int32_t& maskCapacity) { Release(range.mask, maskCapacity); }

void AnswerRangeStateQuery(RangeStateBlock& range, int32_t hostReportsActive, uintptr_t replyAddress) {
    if (replyAddress == 0) return;  // nowhere to answer: change nothing
    // Preview 1 reports inactive whatever the host says; written before the reply hands out the
    // block's address.
    range.activity = range.preview == 1 ? 0 : hostReportsActive;
    StoreRangeStateReply(replyAddress, &range);
}
