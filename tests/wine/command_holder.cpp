// Holds a command at one point of its run, for the command's program test under wine: the
// command runs as this program's debuggee, which stands still while a debug event is handled,
// and the point is its load of the library named HOLD (by then it runs the pair). This
// program's output is the command's.
//
//   velmora-command-holder.exe box REPORT HOLD COMMAND [ARGUMENTS...]
//     shows another program's message box there and lets the command go on once the box is up;
//     when the command has ended, the box is closed with Cancel unless someone answered it
//     first. REPORT gets "held yes|no, command STATUS, box BUTTON" (1 OK, 2 Cancel).
//   velmora-command-holder.exe keep REPORT HOLD COMMAND [ARGUMENTS...]
//     keeps the thread that loads it at the library's GetFilterTable for good, and prints "held"
//     on standard output: only something else, such as Ctrl-C, can end the command. This program
//     itself ignores Ctrl-C.
//     REPORT gets "held yes|no, command STATUS".
#include <windows.h>

#include <cstdint>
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

BOOL WINAPI IgnoreInterrupt(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

bool EndsWith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() && lstrcmpiW(text.c_str() + (text.size() - end.size()), end.c_str()) == 0;
}

std::wstring PathOf(HANDLE file) {
    wchar_t path[MAX_PATH * 2] = {};
    const DWORD length = file ? GetFinalPathNameByHandleW(file, path, MAX_PATH * 2, 0) : 0;
    return length && length < MAX_PATH * 2 ? std::wstring(path, length) : std::wstring();
}

constexpr BYTE kBreak[] = {0xCC};      // int3
constexpr BYTE kSpin[] = {0xEB, 0xFE};  // jmp to itself

// The address of the library's GetFilterTable in the command, where the library lies at base.
void* EntryInCommand(const std::wstring& path, void* base) {
    HMODULE local = LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    FARPROC entry = local ? GetProcAddress(local, "GetFilterTable") : nullptr;
    void* there = entry ? static_cast<BYTE*>(base) + (reinterpret_cast<BYTE*>(entry) - reinterpret_cast<BYTE*>(local))
                        : nullptr;
    if (local) FreeLibrary(local);
    return there;
}

template <size_t N>
bool Patch(HANDLE command, void* at, const BYTE (&bytes)[N]) {
    return WriteProcessMemory(command, at, bytes, N, nullptr) && FlushInstructionCache(command, at, N);
}

// The thread that met the break goes back to the instruction there, which now jumps to itself: the
// thread runs on in the command's own code, where a signal reaches it, and gets no further.
bool KeepThere(HANDLE command, DWORD threadId, void* at) {
    HANDLE thread = OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, threadId);
    if (!thread) return false;
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_CONTROL;
    bool kept = GetThreadContext(thread, &context) && Patch(command, at, kSpin);
    context.Eip = DWORD(reinterpret_cast<uintptr_t>(at));
    kept = kept && SetThreadContext(thread, &context);
    CloseHandle(thread);
    return kept;
}

std::wstring Quoted(const wchar_t* argument) { return L"\"" + std::wstring(argument) + L"\""; }
}  // namespace

int main() {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv || count < 5) return 100;
    const std::wstring mode = argv[1];
    const bool box = mode == L"box";
    if (!box && mode != L"keep") return 100;
    if (!box) SetConsoleCtrlHandler(IgnoreInterrupt, TRUE);
    const std::wstring hold = std::wstring(L"\\") + argv[3];
    std::wstring commandLine = Quoted(argv[4]);
    for (int i = 5; i < count; ++i) commandLine += L" " + Quoted(argv[i]);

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
    void* stop = nullptr;  // where keep holds the command, while it is to come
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
                if (!held && !stop && EndsWith(PathOf(event.u.LoadDll.hFile), hold)) {
                    if (box) {
                        // The command stands still here until the box is up.
                        held = true;
                        boxThread = CreateThread(nullptr, 0, ShowBox, nullptr, 0, nullptr);
                        WaitForSingleObject(gShown, INFINITE);
                    } else {
                        // Not here, where the thread holds the loader's lock that every new thread needs
                        // (Ctrl-C's among them), nor suspended, when no signal reaches it: at the
                        // library's entry that the host calls next.
                        stop = EntryInCommand(PathOf(event.u.LoadDll.hFile), event.u.LoadDll.lpBaseOfDll);
                        if (stop && !Patch(process.hProcess, stop, kBreak)) stop = nullptr;
                    }
                }
                if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
                break;
            case EXCEPTION_DEBUG_EVENT:
                // The break a debuggee starts with is ours; every other exception is the command's,
                // Ctrl-C's included.
                if (event.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT && firstBreak) {
                    firstBreak = false;
                } else if (stop && event.u.Exception.ExceptionRecord.ExceptionAddress == stop) {
                    held = KeepThere(process.hProcess, event.dwThreadId, stop);
                    stop = nullptr;
                    std::printf("held\n");
                    std::fflush(stdout);
                } else {
                    verdict = DBG_EXCEPTION_NOT_HANDLED;
                }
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
    std::FILE* report = _wfopen(argv[2], L"w");
    if (!report) return 103;
    if (box)
        std::fprintf(report, "held %s, command %lu, box %lu\n", held ? "yes" : "no", status, button);
    else
        std::fprintf(report, "held %s, command %lu\n", held ? "yes" : "no", status);
    std::fclose(report);
    return 0;
}
