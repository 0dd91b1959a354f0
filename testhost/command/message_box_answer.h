// Answers the message boxes a plug-in shows while our host runs it unattended:
// each box's caption and text are kept and the box is dismissed as if OK had
// been pressed, so that nothing waits for a click nobody can make.
#pragma once

#include <string>
#include <vector>

struct AnsweredMessageBox {
    std::string caption, text;  // as the plug-in gave them (ANSI code page)
};

class MessageBoxAnswerer {
public:
    // Answers the boxes shown on the calling thread while this object lives.
    MessageBoxAnswerer();
    ~MessageBoxAnswerer();
    MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
    MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

    // The boxes answered so far, in order.
    std::vector<AnsweredMessageBox> Answered() const;

    struct State;  // the implementation's, per system

private:
    State* state_;
};
