// Files that are short of what their headers announce, or announce nothing to
// decode: refused like a failed load, without reading past their bytes.
#include <gtest/gtest.h>

#include <functional>

#include "start/mask_builder.h"
#include "start/start_texts.h"
#include "tests/support/start_filter_fixture.h"

namespace {
using Edit = std::function<void(std::vector<uint8_t>&)>;

struct HostileCase {
    const char* name;
    BmpPicture picture;
    Edit edit;
};

BmpPicture Grey24(int32_t width, int32_t rows) {
    return Picture(24, width,
                   std::vector<std::vector<uint32_t>>(size_t(rows), std::vector<uint32_t>(size_t(width), 0x808080)));
}
BmpPicture Indexed(uint16_t bitCount, int32_t width, uint32_t index, std::vector<uint32_t> palette) {
    return Picture(bitCount, width, {std::vector<uint32_t>(size_t(width), index)}, std::move(palette));
}
Edit CutTo(size_t size) {
    return [size](std::vector<uint8_t>& bytes) { bytes.resize(size); };
}
Edit DropLast(size_t count) {
    return [count](std::vector<uint8_t>& bytes) { bytes.resize(bytes.size() - count); };
}
Edit Poke32(size_t offset, uint32_t value) {
    return [offset, value](std::vector<uint8_t>& bytes) { PokeLittle32(bytes, offset, value); };
}
Edit Keep() {
    return [](std::vector<uint8_t>&) {};
}

class HostileBitmapTest : public StartFilterFixture {
protected:
    void SetUp() override {
        StartFilterFixture::SetUp();
        host->InitFilter(start);
        host->SetTrack(start, 2, 4, false);
        host->SetTrack(start, 3, 4, false);
    }
    // Check box 2 ticked with the file in slot 0.
    void TickBitmap(const HostileCase& c) {
        std::vector<uint8_t> bytes = MakeBmp(c.picture);
        c.edit(bytes);
        BitmapSlots.fileNames[0] = "hostile.bmp";
        BitmapSlots.filePaths[0] = WriteFile("hostile.bmp", bytes);
        host->SetCheck(start, 2, 1);
    }
    // The same, then unticked again; true when mask mode held.
    bool MaskModeHolds(const HostileCase& c) {
        TickBitmap(c);
        const bool held = Check(2) == 1 && RangeState.mask != nullptr;
        host->SetCheck(start, 2, 0);
        return held;
    }
};

TEST_F(HostileBitmapTest, ValidFilesAtTheirLimitsBuild) {
    const HostileCase cases[] = {
        {"24 bits, the last row without its padding", Grey24(5, 2), DropLast(1)},
        {"8 bits, a short colour table", Indexed(8, 4, 1, {0, 0xFFFFFF}), Keep()},
        {"16 bits, rows not read", Grey24(1, 1), [](std::vector<uint8_t>& b) { PokeLittle16(b, 28, 16); }},
        {"stored top row first", Grey24(2, 2), Poke32(22, uint32_t(-2))},
    };
    for (const HostileCase& c : cases) EXPECT_TRUE(MaskModeHolds(c)) << c.name;
    EXPECT_TRUE(native_system::MessagesShown().empty());
}

TEST_F(HostileBitmapTest, ShortOrEmptyFilesAreRefusedQuietly) {
    const HostileCase cases[] = {
        {"only the magic", Grey24(2, 2), CutTo(2)},
        {"file header only", Grey24(2, 2), CutTo(14)},
        {"one byte short of the headers", Grey24(2, 2), CutTo(53)},
        {"rows begin past the end", Grey24(2, 2), Poke32(10, 4000)},
        {"rows begin at the last address", Grey24(2, 2), Poke32(10, 0xFFFFFFF0u)},
        {"24 bits, the last pixel cut", Grey24(5, 2), DropLast(2)},
        {"24 bits, a row missing", Grey24(3, 3), DropLast(12)},
        {"1 bit, the rows cut", Indexed(1, 33, 1, {0, 0xFFFFFF}), DropLast(4)},
        {"4 bits, more rows announced", Indexed(4, 9, 1, {0, 0xFFFFFF}), Poke32(22, 3)},
        {"8 bits, an index past the colour table and the file", Indexed(8, 4, 200, {0, 0xFFFFFF}), Keep()},
        {"16 bits, colour entry 0 cut", Grey24(1, 1),
         [](std::vector<uint8_t>& b) { PokeLittle16(b, 28, 16), PokeLittle32(b, 10, 54), b.resize(56); }},
        {"width 0", Grey24(2, 2), Poke32(18, 0)},
        {"height 0", Grey24(2, 2), Poke32(22, 0)},
        {"negative width", Grey24(2, 2), Poke32(18, uint32_t(-2))},
        {"lowest height", Grey24(2, 2), Poke32(22, 0x80000000u)},
        {"decoded size past the address space", Grey24(1, 1),
         [](std::vector<uint8_t>& b) {
             PokeLittle16(b, 28, 32), PokeLittle32(b, 18, 0x10000), PokeLittle32(b, 22, 0x10000);
         }},
    };
    for (const HostileCase& c : cases) {
        TickBitmap(c);
        // The filter itself unticks the box and gives it back its name.
        EXPECT_EQ(Check(2), 0) << c.name;
        EXPECT_EQ(CheckName(2), start_texts::kCheckBitmap) << c.name;
        EXPECT_EQ(RangeState.mask, nullptr) << c.name;
        EXPECT_EQ(HeldBitmap, nullptr) << c.name;
        host->SetCheck(start, 2, 0);
    }
    EXPECT_TRUE(native_system::MessagesShown().empty());
    EXPECT_EQ(native_system::LiveBlocks(kNativeTemporaryMemory), 0u);
}

TEST_F(HostileBitmapTest, RefusedAtOnceEvenWhenNoMaskIsDue) {
    host->SetTrack(start, 2, 0, false);
    host->SetTrack(start, 3, 0, false);
    BitmapSlots.fileNames[0] = "cut.bmp";
    std::vector<uint8_t> bytes = MakeBmp(Grey24(3, 3));
    bytes.resize(60);
    BitmapSlots.filePaths[0] = WriteFile("cut.bmp", bytes);
    host->SetCheck(start, 2, 1);
    EXPECT_EQ(Check(2), 0);
}
}  // namespace
