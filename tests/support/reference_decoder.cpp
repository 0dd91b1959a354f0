#include "tests/support/reference_decoder.h"

#include "start/mask_scaler.h"

namespace {
uint8_t Scaled(uint32_t pixel, const ChannelMask& channel) {
    const uint64_t most = (uint64_t(1) << channel.bits) - 1;
    const double value = double((uint64_t(pixel) >> channel.shift) & most);
    return uint8_t(value * 255.0 / double(most) + 0.5);
}

// Colour indices of a run-length picture, file row order, every pixel the stream does not write 0.
std::vector<uint8_t> RunLengthIndices(const BitmapFile& file, const BitmapLayout& layout) {
    const bool four = layout.encoding == PixelEncoding::Rle4;
    const int64_t width = layout.width, rows = layout.rows;
    std::vector<uint8_t> indices(size_t(width * rows), 0);
    const uint8_t* s = file.fileData + layout.pixelOffset;
    const uint64_t size = file.fileSize - layout.pixelOffset;
    int64_t x = 0, y = 0;
    auto put = [&](int64_t k, uint32_t index) {
        if (x + k < width) indices[size_t(y * width + x + k)] = uint8_t(index);
    };
    uint64_t i = 0;
    while (y < rows && i + 2 <= size) {
        const uint8_t n = s[i], c = s[i + 1];
        i += 2;
        if (n) {
            for (int64_t k = 0; k < n; ++k) put(k, four ? (k % 2 ? c & 15 : c >> 4) : c);
            x += n;
        } else if (c == 0) {
            x = 0, ++y;
        } else if (c == 1) {
            break;
        } else if (c == 2) {
            if (i + 2 > size) break;
            x += s[i], y += s[i + 1], i += 2;
        } else {
            for (int64_t k = 0; k < c; ++k) {
                const uint64_t at = i + uint64_t(four ? k / 2 : k);
                if (at >= size) return indices;
                put(k, four ? (k % 2 ? s[at] & 15 : s[at] >> 4) : s[at]);
            }
            x += c;
            const uint64_t bytes = four ? (uint64_t(c) + 1) / 2 : c;
            i += bytes + bytes % 2;
        }
    }
    return indices;
}
}  // namespace

std::vector<PixelYc> ReferenceDecode(const BitmapFile& file, const BitmapLayout& layout, ConvertRgbToYcFn convert) {
    const size_t width = size_t(layout.width), rows = size_t(layout.rows);
    std::vector<PixelYc> picture(width * rows);
    const bool runLengths = layout.encoding == PixelEncoding::Rle8 || layout.encoding == PixelEncoding::Rle4;
    const std::vector<uint8_t> indices = runLengths ? RunLengthIndices(file, layout) : std::vector<uint8_t>();
    for (size_t i = 0; i < rows; ++i) {
        const size_t top = layout.topRowFirst ? i : rows - 1 - i;  // file row i is picture row top
        const uint8_t* row = file.fileData + layout.pixelOffset + i * layout.rowStride;
        for (size_t j = 0; j < width; ++j) {
            PixelRgb colour{};
            uint32_t index = 0;
            switch (layout.encoding) {
                case PixelEncoding::Rgb24:
                    colour = PixelRgb{row[3 * j], row[3 * j + 1], row[3 * j + 2]};
                    break;
                case PixelEncoding::Masked: {
                    const uint32_t pixel =
                        layout.bitCount == 16 ? ReadLittle16(row + 2 * j) : ReadLittle32(row + 4 * j);
                    colour =
                        PixelRgb{Scaled(pixel, layout.blue), Scaled(pixel, layout.green), Scaled(pixel, layout.red)};
                    break;
                }
                case PixelEncoding::Indexed:
                    index = ColourIndexInRow(row, layout.bitCount, j);
                    break;
                default:
                    index = indices[i * width + j];
                    break;
            }
            if (layout.encoding != PixelEncoding::Rgb24 && layout.encoding != PixelEncoding::Masked) {
                const uint8_t* entry = file.fileData + layout.tableOffset + index * layout.tableEntrySize;
                colour = PixelRgb{entry[0], entry[1], entry[2]};
            }
            convert(&picture[top * width + j], &colour, 1);
        }
    }
    return picture;
}

std::vector<PixelYc> ReferenceMask(const BitmapFile& file, const BitmapLayout& layout, int32_t width, int32_t height,
                                   ConvertRgbToYcFn convert) {
    const std::vector<PixelYc> picture = ReferenceDecode(file, layout, convert);
    std::vector<PixelYc> mask(size_t(width > 0 ? width : 0) * size_t(height > 0 ? height : 0));
    ScaleNearest(picture.data(), layout.width, layout.rows, mask.data(), width, height);
    return mask;
}
