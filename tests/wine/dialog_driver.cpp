#include "tests/wine/dialog_driver.h"

#include <vector>

namespace {
constexpr char kDialogClass[] = "#32770";
constexpr int kFileNameCombo = 0x47C;  // cmb13
constexpr int kFileNameEdit = 0x480;   // edt1
constexpr DWORD kGoneMs = 60000;       // for a dialog that act should have closed

BOOL CALLBACK CloseDialog(HWND window, LPARAM) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::string(name) == kDialogClass) PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

struct StaticSearch {
    std::string text;
};

// Returning FALSE ends the enumeration at the first static control that has text; statics without
// text are passed over.
BOOL CALLBACK FindStatic(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<StaticSearch*>(param);
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpiA(name, "Static") != 0) return TRUE;
    std::vector<char> text(1024, '\0');
    GetWindowTextA(window, text.data(), int(text.size()));
    if (text[0] == '\0') return TRUE;
    search->text = text.data();
    return FALSE;
}
}  // namespace

DialogDriver::DialogDriver(std::string title, std::function<void(HWND)> act, DWORD timeoutMs)
    : title_(std::move(title)), act_(std::move(act)), timeoutMs_(timeoutMs), ownerThread_(GetCurrentThreadId()) {
    thread_ = std::thread([this] { Run(); });
}

DialogDriver::~DialogDriver() {
    if (thread_.joinable()) thread_.join();
}

void DialogDriver::Run() {
    const DWORD started = GetTickCount();
    while (GetTickCount() - started < timeoutMs_) {
        HWND dialog = FindWindowA(kDialogClass, title_.c_str());
        if (dialog && IsWindowVisible(dialog)) {
            // Answered once the test's thread takes messages again: in the dialog's modal loop,
            // its set-up done.
            SendMessageA(dialog, WM_NULL, 0, 0);
            // Before act: its click lets the test's thread go on and ask.
            acted_ = true;
            act_(dialog);
            // Whatever act did, the dialog must go: cancel it if it is still there.
            const DWORD acted = GetTickCount();
            while (IsWindow(dialog) && GetTickCount() - acted < kGoneMs) Sleep(50);
            if (IsWindow(dialog)) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        Sleep(50);
    }
    // Never found: close every dialog the test's thread may be waiting in.
    CancelDialogsOf(ownerThread_);
}

void CancelDialogsOf(DWORD thread) { EnumThreadWindows(thread, CloseDialog, 0); }

std::string FirstStaticText(HWND dialog) {
    StaticSearch search;
    EnumChildWindows(dialog, FindStatic, reinterpret_cast<LPARAM>(&search));
    return search.text;
}

void TypePathAndConfirm(HWND dialog, const std::string& path) {
    HWND name = GetDlgItem(dialog, kFileNameCombo);
    if (!name) name = GetDlgItem(dialog, kFileNameEdit);
    // Sent, not posted, so the name is in place before the OK posted next is handled.
    SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

void Cancel(HWND dialog) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
}
