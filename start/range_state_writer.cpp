#include "start/range_state_writer.h"

#include <algorithm>
#include <cstdint>

#include "pair/range_state_query.h"
#include "platform/platform.h"

namespace {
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
    capacity = -1;
}
}  // namespace

void PublishFrame(RangeStateBlock& range, RegionMode mode, const RegionTracks& region, int32_t keepInside,
                  int32_t preview, int32_t maxWidth, int32_t maxHeight) {
    range.maxWidth = maxWidth;
    range.maxHeight = maxHeight;
    if (mode == RegionMode::Rectangle)
        PublishRectangle(range, region);
    else if (range.mask)
        PublishMaskCorner(range, region.x, region.y);
    range.keepInside = keepInside;
    range.preview = preview;
}

void PublishRectangle(RangeStateBlock& range, const RegionTracks& region) {
    range.left = region.x;
    range.top = region.y;
    range.right = SaturatedSum(region.x, region.width);
    range.bottom = SaturatedSum(region.y, region.height);
}

void PublishMaskCorner(RangeStateBlock& range, int32_t x, int32_t y) {
    range.left = x;
    range.top = y;
}

void PublishMaskSize(RangeStateBlock& range, int32_t width, int32_t height) {
    range.right = width;
    range.bottom = height;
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
    range.activity = range.preview == 1 ? 0 : hostReportsActive;
    StoreRangeStateReply(replyAddress, &range);
}
