// Delivers host callbacks from inside a modal loop of the test's own thread, as a
// real host does while a plug-in's message box or file dialog is up: a thread timer
// fires from that loop's own message dispatch, runs `during` there, then `close`s
// the window. A watchdog closes every dialog of the thread should the window never
// come or never go, so that no test can hang.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class InsideNextModal {
public:
    // title: the caption of the dialog to wait for; it must be one the thread opens after this.
    InsideNextModal(std::string title, std::function<void(HWND dialog)> during, std::function<void(HWND dialog)> close);
    ~InsideNextModal();
    InsideNextModal(const InsideNextModal&) = delete;
    InsideNextModal& operator=(const InsideNextModal&) = delete;

    bool Ran() const { return ran_; }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD);
    void Tick();

    std::string title_;
    std::function<void(HWND)> during_, close_;
    DWORD thread_;
    UINT_PTR timer_ = 0;
    bool ran_ = false;
    std::atomic<bool> done_{false};
    std::thread watchdog_;
};

void PressOk(HWND dialog);
