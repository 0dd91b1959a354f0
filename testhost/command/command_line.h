// The program's arguments as main receives them. On Windows they arrive in the system's
// ANSI code page, and a character that code page lacks arrives as another ("?"), so that
// a file named with it cannot be found by the name received: which arguments lost a
// character is told apart here, so that the command can say so.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
    std::vector<std::string> args;  // without the program's name
    std::vector<bool> lost;         // per argument: a character did not survive the code page
    unsigned codePage = 0;          // the ANSI code page on Windows, 0 natively
};

// Natively the arguments as they are, none lost.
CommandLine ReadCommandLine(int argc, char** argv);

#if defined(_WIN32)
// True when every character of text has its own form in the ANSI code page.
bool FitsCodePage(const std::wstring& text);
#endif
