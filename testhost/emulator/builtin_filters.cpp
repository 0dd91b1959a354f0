/*
 * Supplies the host's own filters as tables whose processFrame changes the frame's edit buffer in
 * place. BuiltinFilterTable joins a kind to its function, and ParseBuiltinKind finds the kind for
 * a word. The filters that change pixels step from row to row by maxWidth but write only the first
 * width columns, so the columns beyond the picture stay as they were.
 */
#include "testhost/emulator/builtin_filters.h"

#include <vector>

namespace {
int32_t HOST_CALL Invert(FilterTable*, FrameInfo* frame) {
    for (int32_t r = 0; r < frame->height; ++r) {
        PixelYc* row = frame->editBuffer + size_t(r) * frame->maxWidth;
        for (int32_t c = 0; c < frame->width; ++c) {
            // Mirrors y within 0 to 4096, so 1000 becomes 3096; cb and cr lie around zero and only
            // change sign.
            row[c].y = int16_t(4096 - row[c].y);
            row[c].cb = int16_t(-row[c].cb);
            row[c].cr = int16_t(-row[c].cr);
        }
    }
    return 1;
}

int32_t HOST_CALL Grey(FilterTable*, FrameInfo* frame) {
    for (int32_t r = 0; r < frame->height; ++r) {
        PixelYc* row = frame->editBuffer + size_t(r) * frame->maxWidth;
        for (int32_t c = 0; c < frame->width; ++c) row[c].cb = row[c].cr = 0;
    }
    return 1;
}

// A 5 x 5 box, clipped at the picture's edges.
int32_t HOST_CALL BoxBlur(FilterTable*, FrameInfo* frame) {
    const int32_t w = frame->width, h = frame->height, stride = frame->maxWidth, radius = 2;
    // Averages are taken from a copy, since the buffer already holds blurred pixels above and to
    // the left.
    std::vector<PixelYc> source(frame->editBuffer, frame->editBuffer + size_t(stride) * size_t(h));
    for (int32_t r = 0; r < h; ++r) {
        for (int32_t c = 0; c < w; ++c) {
            int32_t y = 0, cb = 0, cr = 0, n = 0;
            for (int32_t dr = -radius; dr <= radius; ++dr) {
                for (int32_t dc = -radius; dc <= radius; ++dc) {
                    int32_t rr = r + dr, cc = c + dc;
                    // Neighbours outside the picture are not counted in n: a corner of a large
                    // picture averages 9 pixels, an inner one 25. The pixel itself always counts,
                    // so n is never 0.
                    if (rr < 0 || rr >= h || cc < 0 || cc >= w) continue;
                    const PixelYc& p = source[size_t(rr) * stride + cc];
                    y += p.y, cb += p.cb, cr += p.cr, ++n;
                }
            }
            frame->editBuffer[size_t(r) * stride + c] = PixelYc{int16_t(y / n), int16_t(cb / n), int16_t(cr / n)};
        }
    }
    return 1;
}

int32_t HOST_CALL PassThrough(FilterTable*, FrameInfo*) { return 1; }
}  // namespace

FilterTable BuiltinFilterTable(BuiltinKind kind, const char* name) {
    FilterTable table{};
    switch (kind) {
        case BuiltinKind::Invert: table.name = "Invert", table.processFrame = Invert; break;
        case BuiltinKind::Grey: table.name = "Grey", table.processFrame = Grey; break;
        case BuiltinKind::BoxBlur: table.name = "Box blur", table.processFrame = BoxBlur; break;
        case BuiltinKind::PassThrough: table.name = "Pass through", table.processFrame = PassThrough; break;
    }
    if (name) table.name = name;
    // Set after the override, so that a name given by the caller appears in both fields.
    table.information = table.name;
    return table;
}

// The match is exact, including case; an unknown word leaves kind unchanged.
bool ParseBuiltinKind(const std::string& text, BuiltinKind* kind) {
    if (text == "invert") return *kind = BuiltinKind::Invert, true;
    if (text == "grey" || text == "gray") return *kind = BuiltinKind::Grey, true;
    if (text == "blur") return *kind = BuiltinKind::BoxBlur, true;
    if (text == "none") return *kind = BuiltinKind::PassThrough, true;
    return false;
}
