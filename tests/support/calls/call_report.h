// What the random calls tell: the trace of the last calls, the first fault with the
// calls that led to it, a frame's first pixel that differs from the model, and the
// texts both are written in.
#pragma once

#include <cstddef>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "pair/range_state.h"
#include "tests/support/call_generator.h"

template <typename... Parts>
std::string Text(const Parts&... parts) {
    std::ostringstream text;
    (text << ... << parts);
    return text.str();
}

// A name or path as the trace shows it: the file name, or a long one by its length.
std::string Shown(const std::string& text);

// Empty when the frame matches the model, else where and how it differs first.
std::string FirstDifference(const std::vector<PixelYc>& frame, const std::vector<PixelYc>& model, int32_t stride);

class CallReport {
public:
    explicit CallReport(bool print) : print_(print) {}
    // One line of the trace, under the top-level call it belongs to, indented by its depth.
    void Trace(const std::string& line, int operation, int depth);
    // The first fault is kept with the trace before it; later ones are only counted.
    void Fault(const std::string& what, int operation, int depth, CallFigures& figures);
    bool Failed() const { return failed_; }

private:
    bool print_;
    bool failed_ = false;
    std::deque<std::string> trace_;
};
