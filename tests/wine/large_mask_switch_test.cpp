// Two large masks in the real start library under wine, in a process whose address space holds
// one such file but not two: switching between them keeps mask mode both ways, because the held
// file is dropped before the next one is read.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pair/start_controls.h"
#include "tests/support/temporary_folder.h"
#include "tests/wine/wine_test_support.h"

namespace {
using namespace start_controls;

constexpr int32_t kSide = 6400;  // 8 bits a pixel: rows of 6400 bytes, no padding
constexpr size_t kPixelBytes = size_t(kSide) * kSide;

void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    bytes[at] = uint8_t(value), bytes[at + 1] = uint8_t(value >> 8);
}
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// An 8-bit BMP of kSide x kSide whose every pixel is index 0, with a two-entry table whose entry 0
// is grey; written in rows, so that the test never holds the picture.
bool WriteLargeBmp(const std::string& path, uint8_t grey) {
    std::vector<uint8_t> head(14 + 40 + 8, 0);
    head[0] = 'B', head[1] = 'M';
    Put32(head, 2, uint32_t(head.size() + kPixelBytes));
    Put32(head, 10, uint32_t(head.size()));
    Put32(head, 14, 40);
    Put32(head, 18, kSide);
    Put32(head, 22, kSide);
    Put16(head, 26, 1);
    Put16(head, 28, 8);
    Put32(head, 46, 2);
    head[54] = head[55] = head[56] = grey;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(head.data(), 1, head.size(), file) == head.size();
    const std::vector<uint8_t> row(size_t(kSide), 0);
    for (int32_t y = 0; ok && y < kSide; ++y) ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
    return std::fclose(file) == 0 && ok;
}

// The address space taken, reserved and never committed, so that the largest free place left is
// one of `room` bytes and every other is smaller than a MiB. Released on destruction.
class AddressSpaceSqueeze {
public:
    explicit AddressSpaceSqueeze(size_t room) {
        void* hole = VirtualAlloc(nullptr, room, MEM_RESERVE, PAGE_NOACCESS);
        if (!hole) return;
        for (size_t size = size_t(1) << 30; size >= (size_t(1) << 20); size /= 2)
            while (void* block = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS)) blocks_.push_back(block);
        VirtualFree(hole, 0, MEM_RELEASE);
        made_ = true;
    }
    ~AddressSpaceSqueeze() {
        for (void* block : blocks_) VirtualFree(block, 0, MEM_RELEASE);
    }
    bool Made() const { return made_; }

private:
    std::vector<void*> blocks_;
    bool made_ = false;
};

int16_t MaskY(HostedFilter* start) {
    const RangeStateBlock* range = QueryRangeState(start);
    return range && range->mask ? range->mask[0].y : -1;
}

TEST(LargeMasks, SwitchBothWaysKeepingMaskModeWhereTwoFilesDoNotFit) {
    const std::string folder = MakeTemporaryFolder("large-masks");
    ASSERT_FALSE(folder.empty());
    const std::string white = folder + "\\white.bmp", black = folder + "\\black.bmp";
    ASSERT_TRUE(WriteLargeBmp(white, 255));
    ASSERT_TRUE(WriteLargeBmp(black, 0));
    LoadedChain chain(StartLibraryPath(), ApplyLibraryPath(), folder, {BuiltinKind::Invert},
                      {{0, "white.bmp", white}, {1, "black.bmp", black}});
    ASSERT_TRUE(chain.Loaded());
    Host& host = chain.host;
    HostedFilter* start = chain.start;
    host.SetTrack(start, kTrackWidth, 16, false);
    host.SetTrack(start, kTrackHeight, 16, false);

    const size_t fileBytes = kPixelBytes + 62;
    {
        // Room for one file and half of another: the condition the switch has to meet.
        AddressSpaceSqueeze squeeze(fileBytes + fileBytes / 2);
        ASSERT_TRUE(squeeze.Made());
        void* one = std::malloc(fileBytes);
        void* two = one ? std::malloc(fileBytes) : nullptr;
        const bool oneFits = one != nullptr, bothFit = two != nullptr;
        std::free(two);
        std::free(one);
        ASSERT_TRUE(oneFits) << "one file does not load alone";
        ASSERT_FALSE(bothFit) << "two files fit together: the test shows nothing";

        host.SetCheck(start, kCheckBitmap, 1);
        EXPECT_EQ(start->checkValues[kCheckBitmap], 1) << "the white file alone";
        EXPECT_EQ(MaskY(start), 4096);
        host.SetTrack(start, kTrackSlot, 1);
        EXPECT_EQ(start->checkValues[kCheckBitmap], 1) << "white to black: mask mode kept";
        EXPECT_EQ(MaskY(start), 0);
        host.SetTrack(start, kTrackSlot, 0);
        EXPECT_EQ(start->checkValues[kCheckBitmap], 1) << "black to white: mask mode kept";
        EXPECT_EQ(MaskY(start), 4096);
        host.SetCheck(start, kCheckBitmap, 0);  // the file's memory back before the squeeze ends
    }
    DeleteFileA(white.c_str());
    DeleteFileA(black.c_str());
}
}  // namespace
