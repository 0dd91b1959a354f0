#include "testhost/command/command_line.h"

#if defined(_WIN32)
#include <windows.h>

#include <shellapi.h>

bool FitsCodePage(const std::wstring& text) {
    if (text.empty() || GetACP() == CP_UTF8) return true;
    BOOL defaultUsed = FALSE;
    // No best fit: a character shown as a look-alike names another file just as "?" does.
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), int(text.size()), nullptr, 0,
                                           nullptr, &defaultUsed);
    return length > 0 && !defaultUsed;
}

CommandLine ReadCommandLine(int argc, char** argv) {
    CommandLine line;
    line.args.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    line.lost.assign(line.args.size(), false);
    line.codePage = GetACP();
    // The same arguments as the system has them, before the code page; split as the run-time
    // splits them, so that they pair up one for one (else nothing is marked).
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return line;
    if (count == argc)
        for (size_t i = 0; i < line.args.size(); ++i) line.lost[i] = !FitsCodePage(wide[i + 1]);
    LocalFree(wide);
    return line;
}
#else
CommandLine ReadCommandLine(int argc, char** argv) {
    CommandLine line;
    line.args.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    line.lost.assign(line.args.size(), false);
    return line;
}
#endif
