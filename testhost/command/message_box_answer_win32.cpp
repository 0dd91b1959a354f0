#include "testhost/command/message_box_answer.h"

#include <windows.h>

namespace {
constexpr char kDialogClass[] = "#32770";
constexpr int kMessageBoxTextId = 0xFFFF;  // the static control that holds a message box's text

// Text is cut at 1023 bytes; the zeroed buffer gives an empty string when there is none.
std::string WindowText(HWND window) {
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// Returning FALSE ends the enumeration, so the first static control with text wins; one without
// text, such as an icon's, is passed over.
BOOL CALLBACK FindText(HWND child, LPARAM param) {
    char name[16] = {};
    GetClassNameA(child, name, sizeof name);
    if (lstrcmpiA(name, "Static") != 0) return TRUE;
    std::string text = WindowText(child);
    if (text.empty()) return TRUE;
    *reinterpret_cast<std::string*>(param) = text;
    return FALSE;
}
}  // namespace

struct MessageBoxAnswerer::State {
    HHOOK hook = nullptr;
    std::vector<AnsweredMessageBox> answered;
    std::vector<HWND> seen;  // a box can be activated more than once
    State* outer = nullptr;
};

namespace {
thread_local MessageBoxAnswerer::State* tCurrent = nullptr;
}

// A box is activated once its controls exist; the posted OK ends its modal loop.
static LRESULT CALLBACK AnswerOnActivate(int code, WPARAM wParam, LPARAM lParam);

MessageBoxAnswerer::MessageBoxAnswerer() : state_(new State) {
    state_->outer = tCurrent;
    tCurrent = state_;
    state_->hook = SetWindowsHookExA(WH_CBT, AnswerOnActivate, nullptr, GetCurrentThreadId());
}

MessageBoxAnswerer::~MessageBoxAnswerer() {
    if (state_->hook) UnhookWindowsHookEx(state_->hook);
    tCurrent = state_->outer;
    delete state_;
}

std::vector<AnsweredMessageBox> MessageBoxAnswerer::Answered() const { return state_->answered; }

static LRESULT CALLBACK AnswerOnActivate(int code, WPARAM wParam, LPARAM lParam) {
    MessageBoxAnswerer::State* state = tCurrent;
    if (code == HCBT_ACTIVATE && state) {
        HWND box = reinterpret_cast<HWND>(wParam);
        char name[16] = {};
        GetClassNameA(box, name, sizeof name);
        bool known = false;
        for (HWND seen : state->seen) known = known || seen == box;
        // Under wine the hook also hears of boxes that other programs show: those are not ours to answer.
        const bool ours = GetWindowThreadProcessId(box, nullptr) == GetCurrentThreadId();
        if (ours && !known && lstrcmpA(name, kDialogClass) == 0) {
            state->seen.push_back(box);
            std::string text;
            if (HWND label = GetDlgItem(box, kMessageBoxTextId)) text = WindowText(label);
            if (text.empty()) EnumChildWindows(box, FindText, reinterpret_cast<LPARAM>(&text));
            state->answered.push_back({WindowText(box), text});
            // OK where the box has it, else whatever closes a dialog.
            PostMessageA(box, WM_COMMAND, GetDlgItem(box, IDOK) ? IDOK : IDCANCEL, 0);
        }
    }
    return CallNextHookEx(state ? state->hook : nullptr, code, wParam, lParam);
}
