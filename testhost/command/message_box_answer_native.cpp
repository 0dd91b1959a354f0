#include "testhost/command/message_box_answer.h"

#include "testhost/native/native_system_control.h"

// The native stand-in never waits for a click: it records each box, and the
// answerer reports the ones recorded since it was made.
struct MessageBoxAnswerer::State {
    size_t first = 0;
};

MessageBoxAnswerer::MessageBoxAnswerer() : state_(new State{native_system::MessagesShown().size()}) {}

MessageBoxAnswerer::~MessageBoxAnswerer() { delete state_; }

std::vector<AnsweredMessageBox> MessageBoxAnswerer::Answered() const {
    std::vector<AnsweredMessageBox> answered;
    const auto& shown = native_system::MessagesShown();
    for (size_t i = state_->first; i < shown.size(); ++i) answered.push_back({shown[i].caption, shown[i].text});
    return answered;
}
