/*
 * Makes test pictures, stores them as BMP fixtures, works out what the command must write for them
 * and compares the results. One RgbImage is the common source: the depth and run-length builders
 * change only how its colours are stored, so one expected image serves every encoding.
 */
#include "tests/support/command_expectation.h"

#include <sstream>

// Red grows by 13 a column, green falls by 17 a row, blue grows by 29 along both: row 1, column 2
// is 66, 183, 87. The casts wrap at 256, red from column 17 and green from row 12.
RgbImage MakeTestPicture(int32_t width, int32_t height) {
    RgbImage image(width, height);
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c)
            image.At(r, c) = PixelRgb{uint8_t(40 + 13 * c), uint8_t(200 - 17 * r), uint8_t((29 * (r + c)) % 256)};
    return image;
}

// Below 32 bits each pixel gets a palette entry of its own, equal colours included: in a picture 3
// wide, row 1 column 0 has index 3.
BmpPicture PictureInDepth(const RgbImage& picture, uint16_t bitCount) {
    std::vector<std::vector<uint32_t>> rows;
    std::vector<uint32_t> palette;
    for (int32_t r = 0; r < picture.height; ++r) {
        rows.emplace_back();
        for (int32_t c = 0; c < picture.width; ++c) {
            const PixelRgb& p = picture.At(r, c);
            const uint32_t colour = uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b;
            if (bitCount == 32) {
                rows.back().push_back(0xFF000000u | colour);
            } else {
                rows.back().push_back(uint32_t(palette.size()));
                palette.push_back(colour);
            }
        }
    }
    return Picture(bitCount, picture.width, rows, palette);
}

namespace {
// Rows of colour indices, bottom row first, as runs of at most 255 equal pixels.
BmpPicture RunLengthsOfIndices(uint16_t bitCount, int32_t width, const std::vector<std::vector<uint32_t>>& rows,
                               std::vector<uint32_t> palette) {
    // The rows stay empty and only give the file its height; the pixels go into stream.
    BmpPicture file = Picture(bitCount, width, std::vector<std::vector<uint32_t>>(rows.size()), std::move(palette));
    file.compression = bitCount == 8 ? 1 : 2;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        for (size_t c = 0; c < row->size();) {
            // A run's length is one byte, hence the limit of 255: 300 equal pixels become runs of
            // 255 and 45.
            size_t count = 1;
            while (c + count < row->size() && count < 255 && (*row)[c + count] == (*row)[c]) ++count;
            const uint32_t index = (*row)[c];
            file.stream.push_back(uint8_t(count));
            // At 4 bits the two halves of the byte take turns along the run, so both hold the
            // index: 3 becomes 0x33.
            file.stream.push_back(uint8_t(bitCount == 8 ? index : index << 4 | index));
            c += count;
        }
        file.stream.insert(file.stream.end(), {0, 0});
    }
    file.stream.insert(file.stream.end(), {0, 1});
    return file;
}
}  // namespace

// Row r starts at column r of the first row and wraps round: at width 4, row 1 takes columns 1, 2,
// 3, 0.
RgbImage FirstRowColours(const RgbImage& picture) {
    RgbImage out = picture;
    for (int32_t r = 0; r < picture.height; ++r)
        for (int32_t c = 0; c < picture.width; ++c) out.At(r, c) = picture.At(0, (r + c) % picture.width);
    return out;
}

BmpPicture PictureInRunLengths(const RgbImage& picture, uint16_t bitCount) {
    std::vector<uint32_t> palette;
    std::vector<std::vector<uint32_t>> rows;
    for (int32_t r = 0; r < picture.height; ++r) {
        rows.emplace_back();
        for (int32_t c = 0; c < picture.width; ++c) {
            const PixelRgb& p = picture.At(r, c);
            const uint32_t colour = uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b;
            // Equal colours share the entry of their first appearance, so A, B, A is stored as 0,
            // 1, 0.
            size_t index = 0;
            while (index < palette.size() && palette[index] != colour) ++index;
            if (index == palette.size()) palette.push_back(colour);
            rows.back().push_back(uint32_t(index));
        }
    }
    return RunLengthsOfIndices(bitCount, picture.width, rows, palette);
}

// Encodes one row and repeats its bytes: at width 600 the runs are 255, 255 and 90, so a row takes
// 6 bytes and 2 for its end.
BmpPicture PlainPictureInRunLengths(int32_t width, int32_t height, uint32_t colour) {
    BmpPicture file = RunLengthsOfIndices(8, width, {std::vector<uint32_t>(size_t(width), 0)}, {colour});
    const std::vector<uint8_t> row(file.stream.begin(), file.stream.end() - 2);  // without the end mark
    file.rows.resize(size_t(height));
    file.stream.clear();
    for (int32_t r = 0; r < height; ++r) file.stream.insert(file.stream.end(), row.begin(), row.end());
    file.stream.insert(file.stream.end(), {0, 1});
    return file;
}

RgbImage ExpectedCommandOutput(const RgbImage& input, BuiltinKind filter, const ModelRegion& region,
                               int32_t strideExtra) {
    // The filter changes its frame in place, so the model needs the unfiltered pixels from a
    // second frame.
    HostFrame saved = FrameFromImage(input, strideExtra);
    HostFrame filtered = FrameFromImage(input, strideExtra);
    FilterTable table = BuiltinFilterTable(filter);
    table.processFrame(&table, &filtered.info);
    // Only this frame's shape is used; its pixels are replaced by the model's, in rows of width +
    // strideExtra.
    HostFrame result = FrameFromImage(input, strideExtra);
    result.pixels = ModelApply(saved.pixels, filtered.pixels, input.width, input.height, input.width + strideExtra,
                               region);
    return ImageFromFrame(result);
}

int32_t CountDifferences(const RgbImage& expected, const RgbImage& actual, std::string* first) {
    if (expected.width != actual.width || expected.height != actual.height) {
        *first = "size " + std::to_string(actual.width) + " x " + std::to_string(actual.height) + ", expected " +
                 std::to_string(expected.width) + " x " + std::to_string(expected.height);
        // A wrong size counts every expected pixel as different: 4 x 3 gives 12.
        return expected.width * expected.height;
    }
    int32_t count = 0;
    for (int32_t r = 0; r < expected.height; ++r) {
        for (int32_t c = 0; c < expected.width; ++c) {
            const PixelRgb& e = expected.At(r, c);
            const PixelRgb& a = actual.At(r, c);
            if (e.b == a.b && e.g == a.g && e.r == a.r) continue;
            if (count++ == 0)
                *first = "row " + std::to_string(r) + " column " + std::to_string(c) + ": got " + std::to_string(a.r) +
                         "," + std::to_string(a.g) + "," + std::to_string(a.b) + " expected " + std::to_string(e.r) +
                         "," + std::to_string(e.g) + "," + std::to_string(e.b);
        }
    }
    return count;
}

// environment is a copy, so redirecting its streams leaves the caller's alone.
CommandOutput RunCommandCapturing(const std::vector<std::string>& args, HostCommandEnvironment environment) {
    std::ostringstream out, err;
    environment.out = &out;
    environment.err = &err;
    const int exit = RunHostCommand(args, environment);
    return {exit, out.str(), err.str()};
}
