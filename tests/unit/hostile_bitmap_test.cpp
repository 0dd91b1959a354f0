// Files that are short of what their headers announce, announce what cannot be
// decoded, or run-length streams that overrun: refused like a failed load, with the
// message, or bounded, without reading past their bytes.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "pair/start_controls.h"
#include "start/bitmap/bitmap_layout.h"
#include "start/start_settings.h"
#include "start/start_texts.h"
#include "testhost/emulator/colour_conversion.h"
#include "tests/support/reference_decoder.h"
#include "tests/support/start_filter_fixture.h"

// A refusal by its name in a failure's message.
void PrintTo(BitmapRefusal refusal, std::ostream* out) {
    // The names are found by the enumerator's value, so their order has to follow BitmapRefusal: a
    // new reason needs its name at the same position. A value past the table prints as "?".
    static const char* const kNames[] = {"None", "CannotOpen", "NotABitmap", "Truncated", "UnknownHeader",
                                         "NoPicture", "UnreadDepth", "UnreadCompression", "BadMasks",
                                         "IndexPastTable"};
    const size_t at = size_t(refusal);
    *out << (at < sizeof kNames / sizeof *kNames ? kNames[at] : "?");
}

namespace {
using namespace start_controls;

using Edit = std::function<void(std::vector<uint8_t>&)>;

// A file is described in two steps: MakeBmp turns the picture into bytes, then the edit changes
// those bytes. Headers can thus be made to disagree with the data behind them.
struct HostileCase {
    const char* name;
    BmpPicture picture;
    Edit edit;
};
// Adds the reason the parse must give, since the settings road shows the same message for each of
// these files.
struct RefusedCase {
    const char* name;
    BitmapRefusal reason;
    BmpPicture picture;
    Edit edit;
};

// Rows are padded to 4 bytes, which the cases count on: 5 pixels take 15 bytes and 1 of padding, 3
// pixels take 9 and 3.
BmpPicture Grey24(int32_t width, int32_t rows) {
    return Picture(24, width,
                   std::vector<std::vector<uint32_t>>(size_t(rows), std::vector<uint32_t>(size_t(width), 0x808080)));
}
// One row with the same index in each pixel. The index may lie beyond the palette on purpose, as
// with index 200 and two colours.
BmpPicture Indexed(uint16_t bitCount, int32_t width, uint32_t index, std::vector<uint32_t> palette) {
    return Picture(bitCount, width, {std::vector<uint32_t>(size_t(width), index)}, std::move(palette));
}
Edit CutTo(size_t size) {
    return [size](std::vector<uint8_t>& bytes) { bytes.resize(size); };
}
// The count must not exceed the file's size, or the unsigned subtraction wraps to a huge one.
Edit DropLast(size_t count) {
    return [count](std::vector<uint8_t>& bytes) { bytes.resize(bytes.size() - count); };
}
// The offsets used with this are those of a file with the usual info header: 10 for where the rows
// begin, 14 for the header's size, 18 for the width, 22 for the height and 30 for the compression.
Edit Poke32(size_t offset, uint32_t value) {
    return [offset, value](std::vector<uint8_t>& bytes) { PokeLittle32(bytes, offset, value); };
}
// Used for the bit count at offset 28. With the 12-byte header, width and height are 16-bit fields
// at 18 and 20, and the bit count is at 24.
Edit Poke16(size_t offset, uint16_t value) {
    return [offset, value](std::vector<uint8_t>& bytes) { PokeLittle16(bytes, offset, value); };
}
// For pictures that already are what the case needs. The edit is called without a test for an
// empty std::function, which would throw, so a case has to name one.
Edit Keep() {
    return [](std::vector<uint8_t>&) {};
}

BmpPicture RunLengths(uint16_t bitCount, int32_t width, int32_t rows, std::vector<uint8_t> stream) {
    // The rows are left empty and serve to set the height; the pixels come from the stream. All
    // three colours are greys, so the luma alone tells them apart.
    BmpPicture picture =
        Picture(bitCount, width, std::vector<std::vector<uint32_t>>(size_t(rows)), {0, 0xFFFFFF, 0x808080});
    // 1 is the format's code for 8-bit run lengths, 2 the one for 4-bit.
    picture.compression = bitCount == 8 ? 1 : 2;
    picture.stream = std::move(stream);
    return picture;
}
BmpPicture Masked(uint16_t bitCount, std::vector<uint32_t> masks) {
    BmpPicture picture = Picture(bitCount, 2, {{1, 2}, {3, 4}});
    // Compression 3 means that bit masks say where red, green and blue lie in a pixel.
    picture.compression = 3;
    picture.masks = std::move(masks);
    return picture;
}
// The 12-byte header makes 26 bytes of headers with the file header's 14, and its colour entries
// take 3 bytes each: two colours put the first pixel at 26 + 6.
BmpPicture Core(uint16_t bitCount, int32_t width, std::vector<uint32_t> palette) {
    BmpPicture picture = Picture(bitCount, width, {std::vector<uint32_t>(size_t(width), 1)}, std::move(palette));
    picture.coreHeader = true;
    return picture;
}

class HostileBitmapTest : public StartFilterFixture {
protected:
    // Lifted here as well as in the test body, because a failed ASSERT leaves the body early and
    // the fault would otherwise reach the next test.
    void TearDown() override {
        native_system::LiftReadFaults();
        StartFilterFixture::TearDown();
    }
    // The base comes first, as it provides the host and the filter used here. The 4 x 4 size makes
    // a mask due; at 0 x 0 a tick would leave no mask to look for.
    void SetUp() override {
        StartFilterFixture::SetUp();
        host->InitFilter(start);
        host->SetTrack(start, kTrackWidth, 4, false);
        host->SetTrack(start, kTrackHeight, 4, false);
    }
    // Check box 2 ticked with the file in slot 0.
    void TickBitmap(const HostileCase& c) {
        std::vector<uint8_t> bytes = MakeBmp(c.picture);
        c.edit(bytes);
        // The file and the slot have to be ready before the tick, because the tick is what makes
        // the filter read them.
        SetSlot(0, "hostile.bmp", WriteFile("hostile.bmp", bytes));
        host->SetCheck(start, kCheckBitmap, 1);
    }
    // The same, then unticked again; true when mask mode held.
    bool MaskModeHolds(const HostileCase& c) {
        TickBitmap(c);
        // Taken before the box is cleared, since unticking ends mask mode. Both signs are needed:
        // the box still ticked, and a mask in the shared block.
        const bool held = Check(kCheckBitmap) == 1 && StartLibrary.Range.Block().mask != nullptr;
        host->SetCheck(start, kCheckBitmap, 0);
        return held;
    }
};

TEST_F(HostileBitmapTest, ValidFilesAtTheirLimitsBuild) {
    // Each file sits just inside a limit. Dropping 1 byte of the 5-pixel rows loses padding and no
    // pixel. Entry 200 of a table at byte 54 begins at 54 + 200 * 4 = 854, well within a file with
    // 1100 pixel bytes.
    const HostileCase cases[] = {
        {"24 bits, the last row without its padding", Grey24(5, 2), DropLast(1)},
        {"8 bits, a short colour table", Indexed(8, 4, 1, {0, 0xFFFFFF}), Keep()},
        // Long enough for all 256 entries: index 200 reads pixel bytes as its colour.
        {"8 bits, an index past the colour table, inside the file", Indexed(8, 1100, 200, {0, 0xFFFFFF}), Keep()},
        {"16 bits, one pixel in a row of 4 bytes", Grey24(1, 1), Poke16(28, 16)},
        // 16 and 32 bits read no colour table.
        {"16 bits, the rows right behind the header", Grey24(1, 1),
         [](std::vector<uint8_t>& b) { PokeLittle16(b, 28, 16), PokeLittle32(b, 10, 54), b.resize(56); }},
        {"12-byte header, 26 bytes of headers and 3-byte entries", Core(1, 8, {0, 0xFFFFFF}), Keep()},
        {"12-byte header, 8 bits", Core(8, 4, {0, 0xFFFFFF}), Keep()},
        {"masks of 1 bit", Masked(16, {0x8000, 0x4000, 0x0001}), Keep()},
        {"masks of 32 bits between them", Masked(32, {0xFFE00000, 0x001FFC00, 0x000003FF}), Keep()},
        {"stored top row first", Grey24(2, 2), Poke32(22, uint32_t(-2))},
    };
    for (const HostileCase& c : cases) EXPECT_TRUE(MaskModeHolds(c)) << c.name;
    EXPECT_TRUE(native_system::MessagesShown().empty());
}

// Each refused for its own reason by the parse, and each with the one message on the settings road.
TEST_F(HostileBitmapTest, FilesThatCannotBeUsedAreRefusedWithTheMessage) {
    // Most neighbours of the limits above are here: dropping 2 bytes from the 5-pixel rows reaches
    // the last pixel, and 33 pixels of 1 bit need 5 bytes where 4 remain. Masks 0xF800 and 0x0FE0
    // share bit 11, 0x05E0 lacks bit 9, and a cut at 60 ends the masks that run from 54 to 66.
    const RefusedCase cases[] = {
        {"no magic", BitmapRefusal::NotABitmap, Grey24(2, 2), Poke16(0, 0x424D)},
        {"one byte", BitmapRefusal::NotABitmap, Grey24(2, 2), CutTo(1)},
        {"an empty file", BitmapRefusal::NotABitmap, Grey24(2, 2), CutTo(0)},
        {"only the magic", BitmapRefusal::Truncated, Grey24(2, 2), CutTo(2)},
        {"file header only", BitmapRefusal::Truncated, Grey24(2, 2), CutTo(14)},
        {"one byte short of the headers", BitmapRefusal::Truncated, Grey24(2, 2), CutTo(53)},
        {"rows begin past the end", BitmapRefusal::Truncated, Grey24(2, 2), Poke32(10, 4000)},
        {"rows begin at the last address", BitmapRefusal::Truncated, Grey24(2, 2), Poke32(10, 0xFFFFFFF0u)},
        {"24 bits, the last pixel cut", BitmapRefusal::Truncated, Grey24(5, 2), DropLast(2)},
        {"24 bits, a row missing", BitmapRefusal::Truncated, Grey24(3, 3), DropLast(12)},
        {"1 bit, the rows cut", BitmapRefusal::Truncated, Indexed(1, 33, 1, {0, 0xFFFFFF}), DropLast(4)},
        {"4 bits, more rows announced", BitmapRefusal::Truncated, Indexed(4, 9, 1, {0, 0xFFFFFF}), Poke32(22, 3)},
        {"8 bits, an index past the colour table and the file", BitmapRefusal::IndexPastTable, Indexed(8, 4, 200, {0, 0xFFFFFF}), Keep()},
        {"width 0", BitmapRefusal::NoPicture, Grey24(2, 2), Poke32(18, 0)},
        {"height 0", BitmapRefusal::NoPicture, Grey24(2, 2), Poke32(22, 0)},
        {"negative width", BitmapRefusal::NoPicture, Grey24(2, 2), Poke32(18, uint32_t(-2))},
        {"lowest height", BitmapRefusal::NoPicture, Grey24(2, 2), Poke32(22, 0x80000000u)},
        {"32 bits, 65536 x 65536 announced in a tiny file", BitmapRefusal::Truncated, Grey24(1, 1),
         [](std::vector<uint8_t>& b) {
             // The rows would take 65536 * 65536 * 4 = 2^34 bytes, which is 0 in 32-bit arithmetic
             // and would seem to fit. The size has to be worked out in a wider type.
             PokeLittle16(b, 28, 32), PokeLittle32(b, 18, 0x10000), PokeLittle32(b, 22, 0x10000);
         }},
        {"16 bits, 20000 x 20000 announced in a tiny file", BitmapRefusal::Truncated, Grey24(1, 1),
         [](std::vector<uint8_t>& b) {
             // These rows take 800,000,000 bytes, which still fits in 32 bits, but counted in bits
             // they are 6,400,000,000, which does not.
             PokeLittle16(b, 28, 16), PokeLittle32(b, 18, 20000), PokeLittle32(b, 22, 20000);
         }},
        // Headers.
        {"info header longer than the file", BitmapRefusal::Truncated, Grey24(2, 2), Poke32(14, 200)},
        {"info header of the largest size", BitmapRefusal::Truncated, Grey24(2, 2), Poke32(14, 0xFFFFFFFFu)},
        {"info header of 20 bytes", BitmapRefusal::UnknownHeader, Grey24(2, 2), Poke32(14, 20)},
        {"info header of 0 bytes", BitmapRefusal::UnknownHeader, Grey24(2, 2), Poke32(14, 0)},
        {"12-byte header, width 0", BitmapRefusal::NoPicture, Core(8, 4, {0, 0xFFFFFF}), Poke16(18, 0)},
        {"12-byte header, 65535 x 65535 of 24 bits", BitmapRefusal::Truncated, Core(24, 1, {}),
         [](std::vector<uint8_t>& b) { PokeLittle16(b, 18, 0xFFFF), PokeLittle16(b, 20, 0xFFFF); }},
        {"12-byte header, 16 bits", BitmapRefusal::UnreadDepth, Core(8, 4, {0, 0xFFFFFF}), Poke16(24, 16)},
        {"12-byte header, an entry past the file", BitmapRefusal::IndexPastTable, Core(8, 2, {0, 0xFFFFFF}),
         [](std::vector<uint8_t>& b) { b[26 + 6 + 0] = 200; }},
        // Depths and compressions.
        {"JPEG", BitmapRefusal::UnreadCompression, Grey24(2, 2), Poke32(30, 4)},
        {"PNG", BitmapRefusal::UnreadCompression, Grey24(2, 2), Poke32(30, 5)},
        {"an unknown compression", BitmapRefusal::UnreadCompression, Grey24(2, 2), Poke32(30, 7)},
        {"bit count 0", BitmapRefusal::UnreadDepth, Grey24(2, 2), Poke16(28, 0)},
        {"bit count 7", BitmapRefusal::UnreadDepth, Grey24(2, 2), Poke16(28, 7)},
        {"bit count 64", BitmapRefusal::UnreadDepth, Grey24(2, 2), Poke16(28, 64)},
        {"8-bit run lengths at 4 bits", BitmapRefusal::UnreadCompression, RunLengths(8, 4, 1, {4, 1, 0, 1}), Poke16(28, 4)},
        {"4-bit run lengths at 8 bits", BitmapRefusal::UnreadCompression, RunLengths(4, 4, 1, {4, 0x11, 0, 1}), Poke16(28, 8)},
        {"run lengths stored top row first", BitmapRefusal::UnreadCompression, RunLengths(8, 4, 2, {4, 1, 0, 1}), Poke32(22, uint32_t(-2))},
        {"run lengths naming an entry past the file", BitmapRefusal::IndexPastTable, RunLengths(8, 4, 1, {4, 250, 0, 1}), Keep()},
        {"bit masks at 24 bits", BitmapRefusal::UnreadCompression, Masked(32, {0xFF0000, 0xFF00, 0xFF}), Poke16(28, 24)},
        {"bit masks at 8 bits", BitmapRefusal::UnreadCompression, Masked(32, {0xFF0000, 0xFF00, 0xFF}), Poke16(28, 8)},
        // Masks.
        {"a mask of 0 bits", BitmapRefusal::BadMasks, Masked(16, {0xF800, 0, 0x001F}), Keep()},
        {"overlapping masks", BitmapRefusal::BadMasks, Masked(16, {0xF800, 0x0FE0, 0x001F}), Keep()},
        {"a mask with a gap", BitmapRefusal::BadMasks, Masked(16, {0xF000, 0x05E0, 0x001F}), Keep()},
        {"a mask past 16 bits", BitmapRefusal::BadMasks, Masked(16, {0x1F0000, 0x07E0, 0x001F}), Keep()},
        {"masks cut by the end of the file", BitmapRefusal::Truncated, Masked(16, {0xF800, 0x07E0, 0x001F}), CutTo(60)},
        {"masks inside a header of 44 bytes", BitmapRefusal::UnknownHeader, Masked(16, {0xF800, 0x07E0, 0x001F}), Poke32(14, 44)},
    };
    for (const RefusedCase& c : cases) {
        std::vector<uint8_t> bytes = MakeBmp(c.picture);
        c.edit(bytes);
        BitmapLayout layout;
        // The parse is asked directly for its reason, because on the settings road all these files
        // end in the same message and a wrong reason would go unseen.
        EXPECT_EQ(ParseBitmap(ByteSpan{bytes.data(), bytes.size()}, &layout), c.reason) << c.name;
        // Clears the messages of the case before, so that the count below is this file's own.
        native_system::ResetRecords();
        // TickBitmap builds and edits the file afresh from the same picture, so the filter reads
        // the bytes that were just parsed.
        TickBitmap(HostileCase{c.name, c.picture, c.edit});
        // The filter itself unticks the box and gives it back its name.
        EXPECT_EQ(Check(kCheckBitmap), 0) << c.name;
        EXPECT_EQ(CheckName(kCheckBitmap), start_texts::kCheckBitmap) << c.name;
        // A refused file must leave nothing behind: neither a mask for drawing nor the file's
        // bytes held by the library.
        EXPECT_EQ(StartLibrary.Range.Block().mask, nullptr) << c.name;
        EXPECT_EQ(StartLibrary.HeldBitmap.get(), nullptr) << c.name;
        // An ASSERT, because the next line reads element 0 and must not run on an empty list.
        ASSERT_EQ(native_system::MessagesShown().size(), 1u) << c.name;
        EXPECT_EQ(native_system::MessagesShown()[0].text, start_texts::kBadFormatMessage) << c.name;
        host->SetCheck(start, kCheckBitmap, 0);
    }
    // Checked after all the cases: a block left over by one of the refusals would still be counted
    // here.
    EXPECT_EQ(native_system::LiveBlocks(kNativeTemporaryMemory), 0u);
}

// Streams that run past the row, the picture or their own end, and pictures far larger than their
// stream: every pixel stays inside the picture, and the mask is what the plain decode gives.
TEST_F(HostileBitmapTest, RunLengthStreamsThatOverrunAreBounded) {
    // In these streams a pair is a count and a colour; after a 0, the next byte ends the line (0),
    // ends the bitmap (1), moves by two further bytes (2) or announces that many literal pixels,
    // padded to an even length. So {200, 1, 0, 0, ...} asks for 200 pixels in a row of 3.
    const HostileCase cases[] = {
        {"a run past the row", RunLengths(8, 3, 2, {200, 1, 0, 0, 255, 2, 0, 1}), Keep()},
        {"literal pixels past the row", RunLengths(8, 2, 2, {0, 5, 1, 2, 1, 2, 1, 0, 0, 1}), Keep()},
        {"4-bit literal pixels past the row", RunLengths(4, 3, 1, {0, 9, 0x12, 0x12, 0x12, 0x12, 0x10, 0, 0, 1}),
         Keep()},
        {"ends of line past the picture", RunLengths(8, 2, 2, {2, 1, 0, 0, 2, 2, 0, 0, 0, 0, 2, 1, 0, 0, 2, 1}),
         Keep()},
        {"a delta past the row", RunLengths(8, 4, 2, {0, 2, 250, 0, 2, 1, 0, 0, 1, 2, 0, 1}), Keep()},
        {"a delta past the picture", RunLengths(8, 4, 2, {1, 1, 0, 2, 0, 200, 4, 2, 0, 1}), Keep()},
        {"a delta cut by the end", RunLengths(8, 4, 2, {2, 1, 0, 2, 1}), Keep()},
        {"literal pixels cut by the end", RunLengths(8, 8, 1, {1, 2, 0, 6, 1, 2}), Keep()},
        {"4-bit literal pixels cut by the end", RunLengths(4, 8, 1, {0, 7, 0x12}), Keep()},
        {"no end of bitmap, an odd last byte", RunLengths(8, 4, 3, {4, 1, 0, 0, 4, 2, 7}), Keep()},
        {"an empty stream", RunLengths(8, 4, 3, {0, 1}), DropLast(2)},
        {"20000 x 20000 from a few bytes", RunLengths(8, 4, 1, {255, 1, 0, 2, 9, 200, 255, 1, 0, 1}),
         [](std::vector<uint8_t>& b) { PokeLittle32(b, 18, 20000), PokeLittle32(b, 22, 20000); }},
    };
    // 7 x 5 differs from the size of each picture here, so the mask is scaled and not copied. The
    // 7 and 5 in the checks below must follow these two tracks.
    host->SetTrack(start, kTrackWidth, 7, false);
    host->SetTrack(start, kTrackHeight, 5, false);
    for (const HostileCase& c : cases) {
        std::vector<uint8_t> bytes = MakeBmp(c.picture);
        c.edit(bytes);
        SetSlot(0, "overrun.bmp", WriteFile("overrun.bmp", bytes));
        host->SetCheck(start, kCheckBitmap, 1);
        // Unlike the refused files, these are accepted. The test stops here if one is not, because
        // the lines below use the mask and the held file through their pointers.
        ASSERT_EQ(Check(kCheckBitmap), 1) << c.name;
        ASSERT_NE(StartLibrary.Range.Block().mask, nullptr) << c.name;
        BitmapLayout layout;
        // Parsed from the bytes the library holds, so the layout describes the very file the mask
        // was made from.
        ASSERT_EQ(ParseBitmap(StartLibrary.HeldBitmap->Bytes(), &layout), BitmapRefusal::None) << c.name;
        // 1u << 20 is 1,048,576 pixels. The 20000 x 20000 case, with 400,000,000, takes this
        // branch; the product is formed in 64 bits so that it cannot wrap.
        if (uint64_t(layout.width) * uint64_t(layout.rows) > 1u << 20) {
            // Too large for the plain decode: the taken rows (0, 4000, ... 16000 from the top) are never
            // written, so the mask is colour entry 0 throughout.
            for (size_t i = 0; i < 7 * 5; ++i)
                ASSERT_EQ(StartLibrary.Range.Block().mask[i].y, 0) << c.name << ", mask pixel " << i;
        } else {
            // The plain decode is given the same conversion and mask size, so a difference can
            // only come from how the stream was read or sampled.
            const std::vector<PixelYc> expected =
                ReferenceMask(StartLibrary.HeldBitmap->Bytes(), 7, 5, ConvertRgbArrayToYc);
            // The loop below runs to expected.size(), so an empty result would pass without
            // comparing a single pixel.
            ASSERT_EQ(expected.size(), 7u * 5) << c.name << ": the plain decode refuses what the layout took";
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(StartLibrary.Range.Block().mask[i].y, expected[i].y) << c.name << ", mask pixel " << i;
        }
        // Back to no mask, so that the next case's tick starts afresh with its own file.
        host->SetCheck(start, kCheckBitmap, 0);
    }
    EXPECT_TRUE(native_system::MessagesShown().empty());
}

// A file whose read fails or falls short after the open (byte-locked by another program) is one that
// cannot be opened: mask mode ends with no message, from a held mask or from none.
TEST_F(HostileBitmapTest, AReadThatFailsAfterTheOpenLeavesMaskModeWithoutAMessage) {
    const std::vector<uint8_t> bytes = MakeBmp(Grey24(3, 3));
    // Both files have the same valid contents, so a different outcome can only come from the read
    // fault set on the second.
    const std::string good = WriteFile("good.bmp", bytes), locked = WriteFile("locked.bmp", bytes);
    // Besides the failing read (-1), these are reads that fall short. The file has 54 + 3 * 12 =
    // 90 bytes, so the last entry delivers 89, one short of a good file.
    const long long deliveries[] = {-1, 0, 1, (long long)bytes.size() - 1};
    for (const bool fromHeldMask : {true, false})
        for (const long long delivered : deliveries) {
            const std::string which = std::string(fromHeldMask ? "from a held mask" : "from rectangle mode") +
                                      ", " + std::to_string(delivered) + " bytes delivered";
            native_system::ResetRecords();
            if (fromHeldMask) {
                SetSlot(0, "good.bmp", good);
                host->SetCheck(start, kCheckBitmap, 1);
                ASSERT_NE(StartLibrary.Range.Block().mask, nullptr) << which;
            }
            // The fault is set for this one path, and only after good.bmp has been read.
            native_system::FaultReads(locked, delivered);
            SetSlot(0, "locked.bmp", locked);
            // When starting from a held mask the box is already ticked and is set to 1 again with
            // no untick between, so the mask of good.bmp has to be given up and not kept.
            host->SetCheck(start, kCheckBitmap, 1);
            EXPECT_EQ(Check(kCheckBitmap), 0) << which;
            EXPECT_EQ(CheckName(kCheckBitmap), start_texts::kCheckBitmap) << which;
            EXPECT_EQ(StartLibrary.Range.Block().mask, nullptr) << which;
            EXPECT_EQ(StartLibrary.HeldBitmap.get(), nullptr) << which;
            EXPECT_TRUE(native_system::MessagesShown().empty()) << which;
            EXPECT_EQ(native_system::LiveBlocks(kNativeTemporaryMemory), 0u) << which;
            // The same file read whole is taken.
            native_system::LiftReadFaults();
            // Neither the file nor the slot is set again, which shows that the failed read left
            // the slot's path in place for another try.
            host->SetCheck(start, kCheckBitmap, 1);
            EXPECT_EQ(Check(kCheckBitmap), 1) << which;
            // The rounds that begin from rectangle mode need the mask gone, so each round ends
            // unticked.
            host->SetCheck(start, kCheckBitmap, 0);
        }
}

TEST_F(HostileBitmapTest, RefusedAtOnceEvenWhenNoMaskIsDue) {
    // At 0 x 0 there is no mask to render, so a refusal here has to come from checking the file at
    // the tick and not from drawing it.
    host->SetTrack(start, kTrackWidth, 0, false);
    host->SetTrack(start, kTrackHeight, 0, false);
    std::vector<uint8_t> bytes = MakeBmp(Grey24(3, 3));
    // 60 bytes keep the 54 of headers whole and leave 6 of the 36 pixel bytes, so the headers
    // alone give no reason to refuse.
    bytes.resize(60);
    SetSlot(0, "cut.bmp", WriteFile("cut.bmp", bytes));
    host->SetCheck(start, kCheckBitmap, 1);
    EXPECT_EQ(Check(kCheckBitmap), 0);
}
}  // namespace
