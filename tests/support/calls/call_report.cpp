/*
 * Traced calls pass through a rolling window, which the first fault copies into the caller's
 * figures; the helpers shorten paths and turn a pixel mismatch into text.
 */
#include "tests/support/calls/call_report.h"

#include <cstdio>

#include "tests/support/range_model.h"

namespace {
constexpr size_t kTraceLines = 60;  // the calls a fault report shows
}

std::string Shown(const std::string& text) {
    const size_t slash = text.find_last_of('/');
    const std::string tail = slash == std::string::npos ? text : text.substr(slash + 1);
    // The limit applies to the part after the last slash, but the size shown is that of the whole
    // text.
    return tail.size() <= 40 ? tail : Text("<", text.size(), " bytes>");
}

std::string FirstDifference(const std::vector<PixelYc>& frame, const std::vector<PixelYc>& model, int32_t stride) {
    // An empty frame has no pixels to compare (and no buffer to hand memcmp).
    if (frame.empty() || SamePixels(frame, model)) return "";
    // No bound check here: the loop ends only because the frames differ, so both need the same
    // length.
    size_t i = 0;
    while (SamePixel(frame[i], model[i])) ++i;
    const PixelYc got = frame[i], want = model[i];
    // With a stride of 10, index 23 is row 2, column 3.
    return Text("row ", i / size_t(stride), ", column ", i % size_t(stride), ": ", got.y, ",", got.cb, ",", got.cr,
                " for ", want.y, ",", want.cb, ",", want.cr);
}

void CallReport::Trace(const std::string& line, int operation, int depth) {
    std::string text = Text("#", operation, " ", std::string(size_t(depth) * 2, ' '), line);
    if (print_) std::printf("%s\n", text.c_str());
    trace_.push_back(std::move(text));
    if (trace_.size() > kTraceLines) trace_.pop_front();
}

void CallReport::Fault(const std::string& what, int operation, int depth, CallFigures& figures) {
    // Counted before the early return, so later faults still raise the total.
    ++figures.faults;
    if (failed_) return;
    failed_ = true;
    std::string text = Text("call #", operation, " at depth ", depth, ": ", what, "\nthe calls before it:");
    for (const std::string& line : trace_) text += "\n  " + line;
    figures.firstFault = text;
}
