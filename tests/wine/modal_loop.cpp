/*
 * Runs a test's callbacks from the message loop of a dialog that the test's own thread is showing.
 * The constructor starts a 50 ms thread timer and a watchdog thread. OnTimer finds the object by
 * timer id, and Tick looks for a visible, unclaimed dialog with its title; once there is one, it
 * stops the timer, runs during_ and then close_. Claims let an object created inside another's
 * during_ wait for a second dialog of the same title without taking the first.
 */
#include "tests/wine/modal_loop.h"

#include <map>
#include <set>

#include "tests/wine/dialog_driver.h"

namespace {
constexpr char kDialogClass[] = "#32770";
constexpr DWORD kWatchdogMs = 60000;

std::map<UINT_PTR, InsideNextModal*>& Timers() {
    static std::map<UINT_PTR, InsideNextModal*> timers;
    return timers;
}

// The visible dialogs of a thread, newest first in Z order.
struct DialogSearch {
    std::string title;
    std::set<HWND> found;
};

BOOL CALLBACK CollectDialog(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<DialogSearch*>(param);
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    char title[256] = {};
    GetWindowTextA(window, title, sizeof title);
    if (std::string(name) == kDialogClass && IsWindowVisible(window) && search->title == title)
        search->found.insert(window);
    return TRUE;
}

std::set<HWND> DialogsOf(DWORD thread, const std::string& title) {
    DialogSearch search{title, {}};
    EnumThreadWindows(thread, CollectDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::set<HWND>& Claimed() {  // dialogs an outer InsideNextModal already acts in
    static std::set<HWND> claimed;
    return claimed;
}
}  // namespace

InsideNextModal::InsideNextModal(std::string title, std::function<void(HWND)> during, std::function<void(HWND)> close)
    : title_(std::move(title)), during_(std::move(during)), close_(std::move(close)), thread_(GetCurrentThreadId()) {
    timer_ = SetTimer(nullptr, 0, 50, OnTimer);
    Timers()[timer_] = this;
    watchdog_ = std::thread([this] {
        // The unsigned difference stays right when the tick count wraps past 2^32.
        const DWORD started = GetTickCount();
        while (!done_ && GetTickCount() - started < kWatchdogMs) Sleep(20);
        if (!done_) CancelDialogsOf(thread_);
    });
}

InsideNextModal::~InsideNextModal() {
    if (timer_) KillTimer(nullptr, timer_);
    Timers().erase(timer_);
    done_ = true;
    watchdog_.join();
}

void CALLBACK InsideNextModal::OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    auto found = Timers().find(id);
    if (found != Timers().end()) found->second->Tick();
}

void InsideNextModal::Tick() {
    HWND dialog = nullptr;
    for (HWND candidate : DialogsOf(thread_, title_))
        if (!Claimed().count(candidate)) dialog = candidate;
    if (!dialog) return;
    // The timer goes before during_ runs: a callback that pumps messages would otherwise let it
    // fire again and start during_ a second time. With timer_ at 0 the destructor has nothing left
    // to kill.
    KillTimer(nullptr, timer_);
    Timers().erase(timer_);
    timer_ = 0;
    Claimed().insert(dialog);
    // A timer fires only from a message loop of this thread: with the dialog shown, its own,
    // so its set-up is done.
    ran_ = true;
    during_(dialog);
    // during_ may already have ended the dialog.
    if (IsWindow(dialog)) close_(dialog);
    Claimed().erase(dialog);
}

void PressOk(HWND dialog) { PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }
