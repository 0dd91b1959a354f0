#include "start/bitmap/mask_render.h"

#include <cstddef>
#include <cstring>

#include "platform/file_reading.h"
#include "start/bitmap/nearest_scaler.h"

namespace {
constexpr size_t kMaxColours = 256;  // an index has at most 8 bits

// The working rows of one build, in one temporary block.
struct Workspace {
    int32_t* columns;         // source column of each mask column
    int32_t* sourceRows;      // picture row (top row 0) of each mask row
    PixelRgb* colours;        // the distinct taken pixels of one row
    PixelYc* converted;       // and their conversions, when fewer than the mask's columns
    uint8_t* indices;         // the taken pixels' colour indices
    PixelYc* palette;         // converted colour-table entries
    uint8_t* entryConverted;  // whether each colour-table entry has been converted
};

size_t WorkspaceBytes(int32_t width, int32_t height) {
    const uint64_t bytes = uint64_t(width) * (sizeof(int32_t) + sizeof(PixelYc) + sizeof(PixelRgb) + 1) +
                           uint64_t(height) * sizeof(int32_t) + kMaxColours * (sizeof(PixelYc) + 1);
    return bytes > SIZE_MAX ? 0 : size_t(bytes);
}

Workspace Carve(void* block, int32_t width, int32_t height) {
    // Widest alignment first: every part's size keeps the next one aligned.
    auto* at = static_cast<uint8_t*>(block);
    Workspace space;
    space.columns = reinterpret_cast<int32_t*>(at);
    at += size_t(width) * sizeof(int32_t);
    space.sourceRows = reinterpret_cast<int32_t*>(at);
    at += size_t(height) * sizeof(int32_t);
    space.palette = reinterpret_cast<PixelYc*>(at);
    at += kMaxColours * sizeof(PixelYc);
    space.converted = reinterpret_cast<PixelYc*>(at);
    at += size_t(width) * sizeof(PixelYc);
    space.colours = reinterpret_cast<PixelRgb*>(at);
    at += size_t(width) * sizeof(PixelRgb);
    space.entryConverted = at;
    at += kMaxColours;
    space.indices = at;
    std::memset(space.entryConverted, 0, kMaxColours);
    return space;
}

// A channel's value scaled to 8 bits, rounded.
uint8_t Channel(uint32_t pixel, const ChannelMask& channel) {
    const uint64_t most = (uint64_t(1) << channel.bits) - 1;
    const uint64_t value = (uint64_t(pixel) >> channel.shift) & most;
    return uint8_t((value * 510 + most) / (2 * most));
}

class Renderer {
public:
    Renderer(ByteSpan bytes, const BitmapLayout& layout, PixelYc* mask, int32_t width, int32_t height,
             ConvertRgbToYcFn convert, const Workspace& space)
        : bytes_(bytes),
          layout_(layout),
          mask_(mask),
          width_(width),
          height_(height),
          convert_(convert),
          space_(space) {
        NearestSourceIndices(layout.width, width, space.columns);
        NearestSourceIndices(layout.rows, height, space.sourceRows);
    }

    void Render() {
        switch (layout_.encoding) {
            case PixelEncoding::Rgb24:
            case PixelEncoding::Masked:
                ForEachTakenRow([&](int32_t y, const uint8_t* row) { ConvertColours(y, row); });
                break;
            case PixelEncoding::Indexed:
                ForEachTakenRow([&](int32_t y, const uint8_t* row) {
                    for (int32_t x = 0; x < width_; ++x)
                        space_.indices[x] =
                            uint8_t(ColourIndexInRow(row, layout_.bitCount, uint64_t(space_.columns[x])));
                    PutIndices(y);
                });
                break;
            case PixelEncoding::Rle8:
            case PixelEncoding::Rle4:
                RenderRunLengths();
                break;
        }
    }

private:
    // Calls put(first mask row, file row) once per distinct source row, and copies that mask row to the
    // following mask rows that take the same source row.
    template <typename Put>
    void ForEachTakenRow(Put&& put) {
        for (int32_t y = 0; y < height_;) {
            const int32_t pictureRow = space_.sourceRows[y];
            const int32_t fileRow = layout_.topRowFirst ? pictureRow : layout_.rows - 1 - pictureRow;
            put(y, bytes_.data + layout_.pixelOffset + uint64_t(fileRow) * layout_.rowStride);
            y = CopyDown(y);
        }
    }

    // Copies mask row y to the rows below that take the same source row; returns the first that does not.
    int32_t CopyDown(int32_t y) {
        const PixelYc* done = mask_ + size_t(y) * size_t(width_);
        int32_t next = y + 1;
        for (; next < height_ && space_.sourceRows[next] == space_.sourceRows[y]; ++next)
            std::memcpy(mask_ + size_t(next) * size_t(width_), done, size_t(width_) * sizeof(PixelYc));
        return next;
    }

    // The row's distinct taken pixels converted by one call; a picture narrower than the mask has each
    // taken column converted once and repeated.
    void ConvertColours(int32_t y, const uint8_t* row) {
        int32_t distinct = 0;
        for (int32_t x = 0; x < width_; ++x) {
            if (x > 0 && space_.columns[x] == space_.columns[x - 1]) continue;
            space_.colours[distinct++] = ColourAt(row, size_t(space_.columns[x]));
        }
        PixelYc* out = mask_ + size_t(y) * size_t(width_);
        if (distinct == width_) {
            convert_(out, space_.colours, width_);
            return;
        }
        convert_(space_.converted, space_.colours, distinct);
        for (int32_t x = 0, d = -1; x < width_; ++x) {
            if (x == 0 || space_.columns[x] != space_.columns[x - 1]) ++d;
            out[x] = space_.converted[d];
        }
    }

    PixelRgb ColourAt(const uint8_t* row, size_t column) const {
        if (layout_.encoding == PixelEncoding::Rgb24) {
            const uint8_t* pixel = row + 3 * column;
            return PixelRgb{pixel[0], pixel[1], pixel[2]};
        }
        const uint32_t pixel = layout_.bitCount == 16 ? ReadLittle16(row + 2 * column) : ReadLittle32(row + 4 * column);
        return PixelRgb{Channel(pixel, layout_.blue), Channel(pixel, layout_.green), Channel(pixel, layout_.red)};
    }

    // Colour-table entries are converted once each, at their first use: a conversion depends on the
    // colour alone, so the mask is the one that a call per pixel gives, at a fraction of the calls.
    void PutIndices(int32_t y) {
        PixelYc* out = mask_ + size_t(y) * size_t(width_);
        for (int32_t x = 0; x < width_; ++x) {
            const uint8_t k = space_.indices[x];
            if (!space_.entryConverted[k]) {
                const uint8_t* entry = bytes_.data + layout_.tableOffset + uint64_t(k) * layout_.tableEntrySize;
                const PixelRgb colour{entry[0], entry[1], entry[2]};
                convert_(&space_.palette[k], &colour, 1);
                space_.entryConverted[k] = 1;
            }
            out[x] = space_.palette[k];
        }
    }

    // The stream is walked bottom row first, up to the last taken row; only the taken rows' taken columns
    // are kept, and pixels that it never writes keep colour index 0. A run in a row that no mask row takes
    // costs one comparison: such rows are most of a large picture's. Where the layout holds a waypoint past
    // the walk and at or below the next taken row, the walk stops there and begins again at the waypoint.
    void RenderRunLengths() {
        group_ = height_;
        StartGroup();
        const bool fourBits = layout_.encoding == PixelEncoding::Rle4;
        const uint8_t* const stream = bytes_.data + layout_.pixelOffset;
        const uint64_t size = bytes_.size - layout_.pixelOffset;
        int32_t base = 0;  // the file row that the walk begins
        uint64_t offset = 0;
        for (;;) {
            jumped_ = false;
            // A run in a row that no mask row takes; false when the walk should begin again at a waypoint.
            auto passes = [&](int32_t fileRow, int32_t column, int32_t count) __attribute__((always_inline)) {
                if (!Passes(fileRow, column, count)) return false;
                if (fileRow < jumpRow_) jumped_ = true;
                return true;
            };
            WalkRunLengths(
                stream + offset, size - offset, fourBits, layout_.width, layout_.rows - base,
                [&](int32_t row, int32_t column, int32_t count, const RunPixels& pixels) __attribute__((always_inline)) {
                    const int32_t fileRow = base + row;
                    if (passes(fileRow, column, count)) return !jumped_;
                    return TakeRun(fileRow, column, count, pixels);
                },
                [&](int32_t row, int32_t column, const RepeatedRuns& runs) {
                    const int32_t fileRow = base + row;
                    if (passes(fileRow, column, int32_t(runs.pixelCount))) return !jumped_;
                    for (int32_t k = 0; k < runs.runs; column += int32_t(runs.count(k)), ++k)
                        if (!TakeRun(fileRow, column, int32_t(runs.count(k)), runs.pixels(k, fourBits))) return false;
                    return true;
                },
                [&](int32_t row, int32_t column, const LiteralRuns& runs) {
                    const int32_t fileRow = base + row;
                    if (passes(fileRow, column, int32_t(runs.pixelCount()))) return !jumped_;
                    for (int32_t k = 0; k < runs.runs; column += int32_t(runs.count), ++k)
                        if (!TakeRun(fileRow, column, int32_t(runs.count), runs.pixels(k, fourBits))) return false;
                    return true;
                });
            if (!jumped_) break;
            base = jumpRow_;
            offset = layout_.waypoints.offsets[jump_];
        }
        while (group_ > 0) FinishGroup();
    }

    // Mask rows [groupStart_, group_) take file row groupFileRow_ (-1 once all are done); the groups fill bottom up.
    void StartGroup() {
        groupStart_ = GroupStart(group_);
        groupFileRow_ = group_ > 0 ? layout_.rows - 1 - space_.sourceRows[groupStart_] : -1;
        nextColumn_ = 0;
        std::memset(space_.indices, 0, size_t(width_));
        // The last waypoint at or below the group's row.
        const RunLengthWaypoints& marks = layout_.waypoints;
        while (jump_ + 1 < marks.count && marks.rows[jump_ + 1] <= groupFileRow_) ++jump_;
        jumpRow_ = jump_ < marks.count && marks.rows[jump_] <= groupFileRow_ ? marks.rows[jump_] : -1;
    }
    void FinishGroup() {
        PutIndices(groupStart_);
        CopyDown(groupStart_);
        group_ = groupStart_;
        StartGroup();
    }

    // Pixels in a row that no mask row takes, or before the taken row's next taken column, change nothing.
    bool Passes(int32_t fileRow, int32_t column, int32_t count) const {
        return fileRow < groupFileRow_ || (fileRow == groupFileRow_ && (nextColumn_ == width_ ||
                                                                         space_.columns[nextColumn_] >= column + count));
    }

    // A run at or above the current group's file row; false once every group is done.
    bool TakeRun(int32_t fileRow, int32_t column, int32_t count, const RunPixels& pixels) {
        while (group_ > 0 && groupFileRow_ < fileRow) FinishGroup();
        if (group_ == 0) return false;
        if (groupFileRow_ != fileRow) return true;
        int32_t& next = nextColumn_;  // the first mask column not yet passed in the row
        while (next < width_ && space_.columns[next] < column) ++next;
        for (; next < width_ && space_.columns[next] < column + count; ++next)
            space_.indices[next] = uint8_t(pixels(space_.columns[next] - column));
        // The top taken row has every column: nothing after it is taken.
        return next < width_ || groupStart_ > 0;
    }

    // The first mask row of the run of rows ending before end that take the same source row.
    int32_t GroupStart(int32_t end) const {
        if (end == 0) return 0;
        int32_t first = end - 1;
        while (first > 0 && space_.sourceRows[first - 1] == space_.sourceRows[end - 1]) --first;
        return first;
    }

    ByteSpan bytes_;
    const BitmapLayout& layout_;
    PixelYc* mask_;
    int32_t width_, height_;
    ConvertRgbToYcFn convert_;
    Workspace space_;
    int32_t group_ = 0, groupStart_ = 0, groupFileRow_ = 0, nextColumn_ = 0;  // the run-length walk's
    uint32_t jump_ = 0;    // the waypoint that the walk would begin again at
    int32_t jumpRow_ = -1;  // its file row, -1 when there is none
    bool jumped_ = false;   // the walk stopped to begin again at that waypoint
};
}  // namespace

bool RenderMask(ByteSpan bytes, const BitmapLayout& layout, PixelYc* mask, int32_t width, int32_t height,
                ConvertRgbToYcFn convert) {
    if (width <= 0 || height <= 0) return true;
    const size_t workspaceBytes = WorkspaceBytes(width, height);
    void* block = workspaceBytes ? PlatformAllocateTemporary(workspaceBytes) : nullptr;
    if (!block) return false;
    Renderer(bytes, layout, mask, width, height, convert, Carve(block, width, height)).Render();
    PlatformFreeTemporary(block);
    return true;
}
