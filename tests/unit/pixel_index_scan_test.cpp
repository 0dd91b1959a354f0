// The colour-index scan's word-at-a-time check of the colour indices against the plain one,
// a pixel at a time, over random rows, run-length streams and colour tables cut
// short: the two agree on every input, and what the reader accepts follows the
// reference decoder's reading of the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "start/bitmap/bitmap_layout.h"
#include "start/bitmap/pixel_index_scan.h"
#include "start/bitmap/run_lengths.h"
#include "testhost/emulator/colour_conversion.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/reference_decoder.h"
#include "tests/support/run_length_streams.h"

namespace {
uint32_t Below(std::mt19937& random, uint32_t n) { return uint32_t(random() % n); }

// The plain check: every pixel of every row read on its own, most significant bits first.
uint32_t PlainHighestOfRows(const std::vector<uint8_t>& bytes, const BitmapLayout& layout) {
    uint32_t highest = 0;
    for (int32_t i = 0; i < layout.rows; ++i)
        for (int64_t j = 0; j < layout.width; ++j) {
            const uint64_t bit = uint64_t(j) * layout.bitCount;
            const uint8_t byte = bytes[layout.pixelOffset + uint64_t(i) * layout.rowStride + bit / 8];
            const uint32_t index = (byte >> (8 - layout.bitCount - bit % 8)) & ((1u << layout.bitCount) - 1);
            highest = std::max(highest, index);
        }
    return highest;
}

// The plain check of a stream: each pixel that a run names inside the picture, a repeated run's first two.
uint32_t PlainHighestOfStream(const std::vector<uint8_t>& bytes, const BitmapLayout& layout) {
    uint32_t highest = 0;
    WalkRunLengths(bytes.data() + layout.pixelOffset, bytes.size() - layout.pixelOffset,
                   layout.encoding == PixelEncoding::Rle4, layout.width, layout.rows,
                   [&](int32_t, int32_t, int32_t count, const RunPixels& pixels) {
                       const int32_t named = pixels.literal ? count : std::min(count, 2);
                       for (int32_t k = 0; k < named; ++k) highest = std::max(highest, pixels(k));
                   });
    return highest;
}

// Indices up to a random highest one, so that the highest lies on either side of the limits tried.
uint32_t RandomIndex(std::mt19937& random, uint32_t highest) { return Below(random, 4) ? Below(random, highest + 1) : 0; }

TEST(PixelIndexScan, RowsAgreeWithThePlainCheckAndIgnoreThePadding) {
    std::mt19937 random(20240611);
    for (int trial = 0; trial < 4000; ++trial) {
        const uint16_t bitCount = uint16_t(1u << Below(random, 4));  // 1, 2, 4, 8
        const uint32_t most = (1u << bitCount) - 1;
        BitmapLayout layout;
        layout.bitCount = bitCount;
        layout.encoding = PixelEncoding::Indexed;
        // Odd widths, widths that fill the stride, and now and then a picture larger than the scan's pieces.
        // Thin pictures of many rows, which the scan reads many rows at a time, past its pattern's length.
        const bool large = trial % 200 == 0, thin = trial % 10 == 1;
        layout.width = int32_t(large  ? 8192
                               : thin ? 1 + Below(random, 40)
                               : Below(random, 3) == 0 ? 32 * (1 + Below(random, 8))
                                                       : 1 + Below(random, 150));
        layout.rows = int32_t(large ? 70 : thin ? 1 + Below(random, 3000) : 1 + Below(random, 6));
        layout.rowStride = BitmapRowStride(bitCount, uint32_t(layout.width));
        layout.pixelOffset = Below(random, 7);
        const uint64_t rowBits = uint64_t(layout.width) * bitCount;
        // The bytes end with the last row's last pixel: a read past it shows under the sanitizer.
        std::vector<uint8_t> bytes(layout.pixelOffset + uint64_t(layout.rows - 1) * layout.rowStride + (rowBits + 7) / 8);
        // The padding bits and bytes behind each row are set, with indices above any limit.
        for (auto& byte : bytes) byte = 0xFF;
        const uint32_t highest = Below(random, most + 1);
        for (int32_t i = 0; i < layout.rows; ++i)
            for (int64_t j = 0; j < layout.width; ++j) {
                const uint64_t bit = uint64_t(j) * bitCount;
                uint8_t& byte = bytes[layout.pixelOffset + uint64_t(i) * layout.rowStride + bit / 8];
                const uint32_t shift = uint32_t(8 - bitCount - bit % 8);
                byte = uint8_t((byte & ~(most << shift)) | RandomIndex(random, highest) << shift);
            }
        if ((large || thin) && Below(random, 2)) {  // one index above the rest, anywhere
            const uint64_t at = layout.pixelOffset + Below(random, uint32_t(bytes.size() - layout.pixelOffset));
            bytes[at] = uint8_t(Below(random, 256));
        }
        const uint32_t plain = PlainHighestOfRows(bytes, layout);
        for (uint32_t limit : {Below(random, most), plain, plain > 0 ? plain - 1 : 0u, most - 1}) {
            if (limit >= most) continue;
            const ByteSpan span{bytes.data(), bytes.size()};
            ASSERT_EQ(PixelIndicesAtMost(span, layout, limit), plain <= limit)
                << bitCount << " bits, " << layout.width << " x " << layout.rows << ", offset " << layout.pixelOffset
                << ", limit " << limit << ", highest " << plain;
        }
    }
}

// Runs, literal pixels (odd counts among them), ends of line, deltas and an end of bitmap, often past the
// row or the picture, the whole now and then cut short anywhere.
// With fewRuns, mostly runs of one to four pixels, many side by side.
std::vector<uint8_t> RandomStream(std::mt19937& random, bool fourBits, int32_t width, uint32_t highest,
                                  bool fewRuns = false) {
    auto index = [&] { return RandomIndex(random, highest); };
    auto byte = [&] { return uint8_t(fourBits ? index() << 4 | index() : index()); };
    std::vector<uint8_t> stream;
    for (int32_t command = 0, count = int32_t(Below(random, fewRuns ? 400 : 40)); command < count; ++command) {
        const uint32_t kind = fewRuns && Below(random, 10) ? 0 : Below(random, 12);
        if (kind < 5) {
            stream.push_back(uint8_t(1 + Below(random, fewRuns ? 4 : uint32_t(std::min(width + 4, 255)))));
            stream.push_back(byte());
        } else if (kind < 9) {
            const uint8_t pixels = uint8_t(3 + Below(random, uint32_t(std::min(width + 4, 253))));
            stream.push_back(0);
            stream.push_back(pixels);
            const size_t bytes = fourBits ? (pixels + 1u) / 2 : pixels;
            for (size_t i = 0; i < bytes + bytes % 2; ++i) stream.push_back(byte());
        } else if (kind < 11) {
            stream.push_back(0);
            stream.push_back(0);  // end of line
        } else {
            stream.insert(stream.end(), {0, 2, uint8_t(Below(random, 5)), uint8_t(Below(random, 2))});  // delta
        }
    }
    if (Below(random, 3) == 0) stream.insert(stream.end(), {0, 1});
    if (Below(random, 4) == 0 && !stream.empty()) stream.resize(Below(random, uint32_t(stream.size())));
    return stream;
}

// Eight runs of two pixels, the last one's second pixel naming index 15: inside the row or one past its end.
TEST(PixelIndexScan, RunsAtTheRowsEndNameOnlyThePixelsInside) {
    std::vector<uint8_t> stream;
    for (int k = 0; k < 7; ++k) stream.insert(stream.end(), {2, 0x00});
    stream.insert(stream.end(), {2, 0x0F, 0, 0, 2, 0x00, 0, 1});
    struct Case {
        int32_t width;
        bool atMost;
    };
    for (const Case c : {Case{15, true}, Case{16, false}, Case{17, false}, Case{14, true}}) {
        BitmapLayout layout;
        layout.bitCount = 4;
        layout.encoding = PixelEncoding::Rle4;
        layout.width = c.width;
        layout.rows = 2;
        EXPECT_EQ(PixelIndicesAtMost(ByteSpan{stream.data(), stream.size()}, layout, 0), c.atMost) << c.width;
        EXPECT_EQ(PlainHighestOfStream(stream, layout) == 0, c.atMost) << c.width;
    }
}

TEST(PixelIndexScan, RunLengthStreamsAgreeWithThePlainCheck) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 6000; ++trial) {
        const bool fourBits = Below(random, 2);
        const uint32_t most = fourBits ? 15 : 255;
        BitmapLayout layout;
        layout.bitCount = fourBits ? 4 : 8;
        layout.encoding = fourBits ? PixelEncoding::Rle4 : PixelEncoding::Rle8;
        const bool fewRuns = trial % 3 == 0;
        layout.width = int32_t(1 + Below(random, fewRuns && Below(random, 2) ? 300 : 40));
        layout.rows = int32_t(1 + Below(random, 5));
        layout.pixelOffset = Below(random, 3);
        std::vector<uint8_t> bytes(layout.pixelOffset, 0xFF);
        const std::vector<uint8_t> stream =
            RandomStream(random, fourBits, layout.width, Below(random, most + 1), fewRuns);
        bytes.insert(bytes.end(), stream.begin(), stream.end());
        const uint32_t plain = PlainHighestOfStream(bytes, layout);
        for (uint32_t limit : {Below(random, most), plain, plain > 0 ? plain - 1 : 0u}) {
            if (limit >= most) continue;
            ASSERT_EQ(PixelIndicesAtMost(ByteSpan{bytes.data(), bytes.size()}, layout, limit), plain <= limit)
                << (fourBits ? "RLE4" : "RLE8") << ", " << layout.width << " x " << layout.rows << ", limit " << limit
                << ", highest " << plain << ", stream of " << stream.size();
        }
    }
}

BitmapLayout StreamLayout(bool fourBits, int32_t width, int32_t rows) {
    BitmapLayout layout;
    layout.bitCount = fourBits ? 4 : 8;
    layout.encoding = fourBits ? PixelEncoding::Rle4 : PixelEncoding::Rle8;
    layout.width = width;
    layout.rows = rows;
    return layout;
}

// Streams of literal or repeated runs of one length, which the scan judges many at a time, broken by every
// other command, in rows that end before, inside and past them.
TEST(PixelIndexScan, RunsOfOneShapeAgreeWithThePlainCheck) {
    std::mt19937 random(20270104);
    for (int trial = 0; trial < 4000; ++trial) {
        const bool fourBits = Below(random, 2);
        const uint32_t most = fourBits ? 15 : 255;
        const int32_t width = int32_t(Below(random, 4) ? 1 + Below(random, 400) : 1 + Below(random, 20000));
        BitmapLayout layout = StreamLayout(fourBits, width, int32_t(1 + Below(random, 6)));
        layout.pixelOffset = Below(random, 3);
        std::vector<uint8_t> bytes(layout.pixelOffset, 0xFF);
        const uint32_t highest = Below(random, 2) ? Below(random, 3) : Below(random, most + 1);
        const std::vector<uint8_t> stream = SameShapeStream(random, fourBits, layout.width, highest);
        bytes.insert(bytes.end(), stream.begin(), stream.end());
        const uint32_t plain = PlainHighestOfStream(bytes, layout);
        for (uint32_t limit : {Below(random, most), plain, plain > 0 ? plain - 1 : 0u}) {
            if (limit >= most) continue;
            ASSERT_EQ(PixelIndicesAtMost(ByteSpan{bytes.data(), bytes.size()}, layout, limit), plain <= limit)
                << (fourBits ? "RLE4" : "RLE8") << ", width " << layout.width << ", limit " << limit << ", highest "
                << plain << ", trial " << trial;
        }
    }
}

// Literal runs of one length, all index 0, then index 1 in one pixel or padding bit at a time, at every
// position of the stream; the row as long as the runs, ending inside the last ones, or inside the first.
TEST(PixelIndexScan, AnIndexAboveTheLimitIsFoundInAnyLiteralPixelAndNowhereElse) {
    for (const bool fourBits : {false, true}) {
        // Lengths about those whose runs no longer fit twice in the scan's window, at either depth.
        for (const uint32_t pixels : {3u, 4u, 5u, 6u, 7u, 9u, 16u, 17u, 31u, 62u, 125u, 126u, 127u, 251u, 252u, 253u}) {
            const uint32_t step = 2 + ((fourBits ? (pixels + 1) / 2 : pixels) + 1) / 2 * 2;
            const uint32_t runs = 3 * LiteralShape::kMaxBytes / step + 3;
            const std::vector<uint8_t> stream = LiteralRunsStream(fourBits, pixels, runs);
            const int32_t total = int32_t(pixels * runs);
            for (const int32_t width : {total, total - 1, total - int32_t(pixels) - 1, int32_t(pixels) + 1}) {
                const BitmapLayout layout = StreamLayout(fourBits, width, 1);
                for (size_t at = 0; at < stream.size(); ++at) {
                    if (at % step < 2) continue;  // the command bytes
                    for (const uint8_t bit : {uint8_t(0x10), uint8_t(0x01)}) {
                        if (!fourBits && bit == 0x10) continue;
                        std::vector<uint8_t> bytes = stream;
                        bytes[at] = bit;
                        const bool plain = PlainHighestOfStream(bytes, layout) == 0;
                        ASSERT_EQ(PixelIndicesAtMost(ByteSpan{bytes.data(), bytes.size()}, layout, 0), plain)
                            << (fourBits ? "RLE4" : "RLE8") << ", runs of " << pixels << ", width " << width
                            << ", byte " << at << " set to " << int(bit);
                    }
                }
            }
        }
    }
}

// A file whose info header runs on to its last bytes, where a colour table of a few entries lies: the
// pixels decide whether the entries they name lie in the file. The reader accepts exactly what the
// reference decoder, reading every pixel, can decode.
TEST(PixelIndexScan, ATableCutShortIsAcceptedExactlyWhenThePixelsNameOnlyItsEntries) {
    struct Kind {
        uint16_t bitCount;
        uint32_t compression;
    };
    const Kind kinds[] = {{1, 0}, {2, 0}, {4, 0}, {8, 0}, {8, 1}, {4, 2}};
    std::mt19937 random(99);
    int accepted = 0, refused = 0;
    for (int trial = 0; trial < 1500; ++trial) {
        const Kind& kind = kinds[trial % 6];
        const uint32_t most = (1u << kind.bitCount) - 1;
        const int32_t width = int32_t(1 + Below(random, 70)), rows = int32_t(1 + Below(random, 6));
        const uint32_t highest = Below(random, 4) ? Below(random, 4) : Below(random, most + 1);
        BmpPicture picture = Picture(kind.bitCount, width, {});
        picture.compression = kind.compression;
        picture.rows.assign(size_t(rows), std::vector<uint32_t>(size_t(width)));
        for (auto& row : picture.rows)
            for (auto& index : row) index = RandomIndex(random, highest);
        if (kind.compression)
            picture.stream = RandomStream(random, kind.compression == 2, width, highest);
        for (uint32_t i = 0; i <= most; ++i) picture.palette.push_back(random() & 0xFFFFFF);
        std::vector<uint8_t> bytes = MakeBmp(picture);
        // The info header now ends where the file did: the table behind it is its last entries and bytes.
        PokeLittle32(bytes, 14, uint32_t(bytes.size() - 14));
        const uint32_t entries = Below(random, 6), part = Below(random, 4);
        for (uint32_t i = 0; i < 4 * entries + part; ++i) bytes.push_back(uint8_t(random()));
        if (Below(random, 3) == 0) PokeLittle32(bytes, 46, Below(random, most + 2));  // biClrUsed
        BitmapLayout layout;
        ReferencePicture reference;
        const ByteSpan span{bytes.data(), bytes.size()};
        const bool reads = ParseBitmap(span, &layout) == BitmapRefusal::None;
        ASSERT_EQ(reads, ReferenceDecode(span, ConvertRgbArrayToYc, &reference))
            << kind.bitCount << " bits, compression " << kind.compression << ", " << width << " x " << rows
            << ", " << entries << " entries and " << part << " bytes";
        (reads ? accepted : refused)++;
    }
    // Both ways taken often, or the comparison shows little.
    EXPECT_GT(accepted, 300);
    EXPECT_GT(refused, 300);
}
}  // namespace
