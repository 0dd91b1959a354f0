// Drives a modal dialog of the test's own thread from a second thread: waits for
// it by class and title, acts on it once its modal loop runs, and closes whatever
// is left open on failure, so that no test can hang on a dialog. The limits only
// end a case that would otherwise wait for ever.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class DialogDriver {
public:
    // act runs on the driver's thread once the dialog is visible.
    DialogDriver(std::string title, std::function<void(HWND dialog)> act, DWORD timeoutMs = 60000);
    ~DialogDriver();  // waits for the driver's thread
    bool Acted() const { return acted_; }

private:
    void Run();
    std::string title_;
    std::function<void(HWND)> act_;
    DWORD timeoutMs_;
    DWORD ownerThread_;
    std::atomic<bool> acted_{false};
    std::thread thread_;
};

// Cancels every dialog of a thread, so that a test waiting in one can go on.
void CancelDialogsOf(DWORD thread);
// The first static control's text in a dialog (the message box's message).
std::string FirstStaticText(HWND dialog);
// Types a path into a file dialog's name field and confirms with OK.
void TypePathAndConfirm(HWND dialog, const std::string& path);
void Cancel(HWND dialog);
