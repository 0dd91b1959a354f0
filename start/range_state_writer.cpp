/*
 * Owns the range block handed out to queries, plus the snapshot and mask buffers it points to.
 * PublishFrame writes region and flags for a frame and may copy its pixels. ReserveMaskFor places
 * and sizes the mask, PublishMask sets its extent, and DropMask returns the block to a rectangle.
 * Each buffer's capacity is counted in pixels, grows on demand and is -1 after a release.
 */
#include "start/range_state_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pair/range_state_query.h"
#include "platform/platform.h"
#include "start/start_library.h"

namespace {
int32_t SaturatedSum(int32_t a, int32_t b) {
    // Summed in 64 bits, then clamped: 2147483000 + 1000 gives 2147483647 instead of overflowing.
    const int64_t sum = int64_t(a) + b;
    return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

void Reserve(PixelYc*& address, int32_t& capacity, int32_t pixelCount) {
    if (address) {
        PlatformReleaseSharedMemory(address);
        address = nullptr;
    }
    // Recorded even if the reservation yields null, so an equal or smaller request does not try
    // again until a release resets it to -1.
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

RangeStateWriter& RangeStateWriter::operator=(RangeStateWriter&& other) noexcept {
    // Without this, ReleaseAll would free the very buffers about to be taken over.
    if (this == &other) return *this;
    ReleaseAll();
    block_ = other.block_;
    snapshotCapacity_ = other.snapshotCapacity_;
    maskCapacity_ = other.maskCapacity_;
    // The source forgets its pointers, leaving each buffer with one owner.
    other.block_ = RangeStateBlock{};
    other.snapshotCapacity_ = other.maskCapacity_ = -1;
    return *this;
}

void RangeStateWriter::PublishFrame(RegionMode mode, const RegionTracks& region, int32_t keepInside,
                                    int32_t preview, const PixelYc* pixels, int32_t maxWidth, int32_t maxHeight) {
    block_.maxWidth = maxWidth;
    block_.maxHeight = maxHeight;
    if (mode == RegionMode::Rectangle) {
        PublishRectangle(region);
    } else if (block_.mask) {
        // Only the position follows the tracks; right and bottom keep what was published with the
        // mask.
        block_.left = region.x;
        block_.top = region.y;
    }
    block_.keepInside = keepInside;
    block_.preview = preview;
    // A nonzero preview leaves the earlier snapshot as it was.
    if (preview == 0) TakeSnapshot(pixels, maxWidth, maxHeight);
}

void RangeStateWriter::PublishRectangle(const RegionTracks& region) {
    block_.left = region.x;
    block_.top = region.y;
    block_.right = SaturatedSum(region.x, region.width);
    block_.bottom = SaturatedSum(region.y, region.height);
}

void RangeStateWriter::TakeSnapshot(const PixelYc* pixels, int32_t maxWidth, int32_t maxHeight) {
    const int64_t count = int64_t(maxHeight) * maxWidth;
    // 50000 x 50000 is 2500000000 pixels, above INT32_MAX, so the snapshot is released rather than
    // left stale.
    if (maxWidth < 0 || maxHeight < 0 || count > INT32_MAX) {
        ReleaseSnapshotBuffer();
        return;
    }
    const int32_t pixelCount = int32_t(count);
    if (pixelCount > snapshotCapacity_) ReserveSnapshotBuffer(pixelCount);
    if (block_.snapshot && pixelCount > 0) std::memcpy(block_.snapshot, pixels, size_t(pixelCount) * sizeof(PixelYc));
}

PixelYc* RangeStateWriter::ReserveMaskFor(const RegionTracks& region) {
    block_.left = region.x;
    block_.top = region.y;
    const bool hasArea = region.width > 0 && region.height > 0;
    const int64_t pixels = hasArea ? int64_t(region.width) * region.height : 0;
    if (pixels > INT32_MAX) {
        ReleaseMaskBuffer();
        return nullptr;
    }
    // At capacity -1 even 0 pixels gets in, giving capacity 0 and a null mask; a larger existing
    // buffer is reused.
    if (pixels > maskCapacity_) ReserveMaskBuffer(int32_t(pixels));
    return block_.mask;
}

void RangeStateWriter::PublishMask(int32_t width, int32_t height) {
    // For a mask these hold its size, not edges: x 10 and width 30 give right 30, where a
    // rectangle gives 40.
    block_.right = width;
    block_.bottom = height;
}

void RangeStateWriter::DropMask(const RegionTracks& rectangle) {
    ReleaseMaskBuffer();
    PublishRectangle(rectangle);
}

void RangeStateWriter::ReleaseAll() {
    ReleaseSnapshotBuffer();
    ReleaseMaskBuffer();
    // Cleared last, since the releases read their pointers from the block.
    block_ = RangeStateBlock{};
}

void RangeStateWriter::AnswerQuery(int32_t hostReportsActive, uintptr_t replyAddress) {
    // Exactly 1 in preview reports inactive, whatever the host says.
    block_.activity = block_.preview == 1 ? 0 : hostReportsActive;
    StoreRangeStateReply(replyAddress, &block_);
}

void RangeStateWriter::ReserveSnapshotBuffer(int32_t pixelCount) {
    Reserve(block_.snapshot, snapshotCapacity_, pixelCount);
}
void RangeStateWriter::ReserveMaskBuffer(int32_t pixelCount) { Reserve(block_.mask, maskCapacity_, pixelCount); }
void RangeStateWriter::ReleaseSnapshotBuffer() { Release(block_.snapshot, snapshotCapacity_); }
void RangeStateWriter::ReleaseMaskBuffer() { Release(block_.mask, maskCapacity_); }
