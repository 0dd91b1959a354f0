// velmora-host: our host's command line.
#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include <cstring>

#include "testhost/command/command_line.h"
#include "testhost/command/host_command.h"
#include "testhost/command/terminal_text.h"
#include "testhost/tools/file_paths.h"
#include "testhost/tools/whole_file.h"

namespace {
// Ctrl-C ends the command at once, wherever it is, with no new file of its own left behind:
// 130, as a shell reports a program that SIGINT ended, while the output is not (yet) in its
// place; 0 when the output was already written whole. The line goes out as it is, with no
// stream, since the run's thread is stopped wherever it is.
void EndInterrupted(InterruptedWrite found) {
    const bool written = found == InterruptedWrite::kWritten;
    const char* line =
        written ? "interrupted (Ctrl-C) after the output was written whole\n"
                : "interrupted (Ctrl-C): the output was not written; a file already there is as it was\n";
#if defined(_WIN32)
    DWORD done = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, DWORD(std::strlen(line)), &done, nullptr);
    // The system's own handler would end it with STATUS_CONTROL_C_EXIT, which wine passes on as 0.
    TerminateProcess(GetCurrentProcess(), written ? kCommandSucceeded : kCommandInterrupted);
#else
    const ssize_t ignored = write(STDERR_FILENO, line, std::strlen(line));
    (void)ignored;
    _exit(written ? kCommandSucceeded : kCommandInterrupted);
#endif
}

#if defined(_WIN32)
BOOL WINAPI EndOnInterrupt(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    EndWritesOnInterrupt(EndInterrupted);
    return TRUE;
}
#else
void EndOnInterrupt(int) { EndWritesOnInterrupt(EndInterrupted); }
#endif
}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    SetConsoleCtrlHandler(EndOnInterrupt, TRUE);
#else
    struct sigaction interrupt {};
    interrupt.sa_handler = EndOnInterrupt;
    sigemptyset(&interrupt.sa_mask);
    sigaction(SIGINT, &interrupt, nullptr);
#endif
    HostCommandEnvironment environment;
    environment.pluginFolders = {ProgramFolder()};
#if defined(VELMORA_BUILT_START_LIBRARY)
    environment.builtPlugins = PluginPaths{VELMORA_BUILT_START_LIBRARY, VELMORA_BUILT_APPLY_LIBRARY};
#endif
    const TerminalStreams terminal = OpenTerminalStreams();
    environment.out = terminal.out;
    environment.err = terminal.err;
    const CommandLine line = ReadCommandLine(argc, argv);
    environment.lostArguments = line.lost;
    environment.codePage = line.codePage;
    return RunHostCommand(line.args, environment);
}
