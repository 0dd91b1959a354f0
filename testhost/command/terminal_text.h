// Where the command writes its text. Its strings (paths, the plug-ins' texts)
// are in the system's ANSI code page, which a Windows console shows as it is;
// under wine the terminal beyond is a UTF-8 one, so there they are converted
// line by line.
#pragma once

#include <ostream>
#include <string>

struct TerminalStreams {
    std::ostream* out;
    std::ostream* err;
};

// std::cout and std::cerr, or streams that convert to UTF-8 when running under wine.
TerminalStreams OpenTerminalStreams();

// A text a plug-in gave (Shift-JIS) as the command's streams take it: natively,
// where paths and the terminal are UTF-8, converted; on Windows as it is.
std::string PluginTextForTerminal(const std::string& text);

#if defined(_WIN32)
// The text in the ANSI code page as UTF-8; bytes that do not convert come out as they are.
std::string AnsiToUtf8(const std::string& text);
#endif
