// Another program's message box, shown while a command runs, for the command's program test
// under wine. The program starts the command as its debuggee, so that the command stands still
// while a debug event is handled: when the command loads the library named HOLD (by then it
// runs the pair), the box is shown and the command goes on only once the box is up. When the
// command has ended, the box is closed with Cancel unless someone answered it first. REPORT gets
// one line: "held yes|no, command STATUS, box BUTTON" (1 OK, 2 Cancel). The command's output is
// this program's.
//   foreign_message_box.exe REPORT HOLD COMMAND [ARGUMENTS...]
#include <windows.h>

#include <cstdio>
#include <string>

namespace {
constexpr char kCaption[] = "Another program";

HHOOK gHook = nullptr;
HWND gBox = nullptr;
HANDLE gShown = nullptr;

// Set when the box itself is activated: its controls exist and it takes clicks.
LRESULT CALLBACK OnActivate(int code, WPARAM wParam, LPARAM lParam) {
    HWND window = reinterpret_cast<HWND>(wParam);
    char caption[64] = {};
    if (code == HCBT_ACTIVATE && !gBox && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId() &&
        GetWindowTextA(window, caption, sizeof caption) && lstrcmpA(caption, kCaption) == 0) {
        gBox = window;
        SetEvent(gShown);
    }
    return CallNextHookEx(gHook, code, wParam, lParam);
}

DWORD WINAPI ShowBox(void*) {
    gHook = SetWindowsHookExA(WH_CBT, OnActivate, nullptr, GetCurrentThreadId());
    const int button = MessageBoxA(nullptr, "a box of another program", kCaption, MB_OKCANCEL);
    UnhookWindowsHookEx(gHook);
    return DWORD(button);
}

bool EndsWith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() &&
           lstrcmpiW(text.c_str() + (text.size() - end.size()), end.c_str()) == 0;
}

std::wstring PathOf(HANDLE file) {
    wchar_t path[MAX_PATH * 2] = {};
    const DWORD length = file ? GetFinalPathNameByHandleW(file, path, MAX_PATH * 2, 0) : 0;
    return length && length < MAX_PATH * 2 ? std::wstring(path, length) : std::wstring();
}

std::wstring Quoted(const wchar_t* argument) { return L"\"" + std::wstring(argument) + L"\""; }
}  // namespace

int main() {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv || count < 4) return 100;
    const std::wstring hold = std::wstring(L"\\") + argv[2];
    std::wstring commandLine = Quoted(argv[3]);
    for (int i = 4; i < count; ++i) commandLine += L" " + Quoted(argv[i]);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr,
                        &startup, &process))
        return 101;
    gShown = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE boxThread = nullptr;
    bool held = false;
    bool firstBreak = true;
    DWORD status = 0;
    for (bool running = true; running;) {
        DEBUG_EVENT event = {};
        if (!WaitForDebugEvent(&event, INFINITE)) return 102;
        DWORD verdict = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
            case CREATE_PROCESS_DEBUG_EVENT:
                if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
                break;
            case LOAD_DLL_DEBUG_EVENT:
                if (!held && EndsWith(PathOf(event.u.LoadDll.hFile), hold)) {
                    // The command stands still here until the box is up.
                    held = true;
                    boxThread = CreateThread(nullptr, 0, ShowBox, nullptr, 0, nullptr);
                    WaitForSingleObject(gShown, INFINITE);
                }
                if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
                break;
            case EXCEPTION_DEBUG_EVENT:
                // The break a debuggee starts with is ours; every other exception is the command's.
                if (event.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT && firstBreak)
                    firstBreak = false;
                else
                    verdict = DBG_EXCEPTION_NOT_HANDLED;
                break;
            case EXIT_PROCESS_DEBUG_EVENT:
                status = event.u.ExitProcess.dwExitCode;
                running = false;
                break;
            default: break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, verdict);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    DWORD button = 0;
    if (boxThread) {
        PostMessageA(gBox, WM_COMMAND, IDCANCEL, 0);
        WaitForSingleObject(boxThread, INFINITE);
        GetExitCodeThread(boxThread, &button);
    }
    std::FILE* report = _wfopen(argv[1], L"w");
    if (!report) return 103;
    std::fprintf(report, "held %s, command %lu, box %lu\n", held ? "yes" : "no", status, button);
    std::fclose(report);
    return 0;
}
