/*
 * Holds the shared RangeState block with its two pixel buffers and answers queries with the
 * block's address. Both buffers go through the same Reserve and Release, which change an address
 * and its capacity together. A capacity of -1 marks a buffer not reserved since start-up or its
 * last release.
 */
#include "start/start_state.h"

#include <cstdint>

#include "pair/range_state_query.h"
#include "platform/platform.h"

RangeStateBlock RangeState = {};
int32_t SnapshotCapacity = -1;
int32_t MaskCapacity = -1;
uint32_t UpdateSettingsCalls = 0;
uint32_t ExitFilterCalls = 0;

namespace {
// Never compares with the old capacity: even a smaller count gives up the present block.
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
    capacity = -1;
}
}  // namespace

void ReserveSnapshotBuffer(int32_t pixelCount) { Reserve(RangeState.snapshot, SnapshotCapacity, pixelCount); }
void ReserveMaskBuffer(int32_t pixelCount) { Reserve(RangeState.mask, MaskCapacity, pixelCount); }
void ReleaseSnapshotBuffer() { Release(RangeState.snapshot, SnapshotCapacity); }
void ReleaseMaskBuffer() { Release(RangeState.mask, MaskCapacity); }

void AnswerRangeStateQuery(int32_t hostReportsActive, uintptr_t replyAddress) {
    if (replyAddress == 0) return;  // nowhere to answer: change nothing
    // Only a preview of exactly 1 forces activity to 0.
    RangeState.activity = RangeState.preview == 1 ? 0 : hostReportsActive;
    StoreRangeStateReply(replyAddress, &RangeState);
}
