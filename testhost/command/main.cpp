// velmora-host: our host's command line.
#if defined(_WIN32)
#include <windows.h>
#endif

#include "testhost/command/command_line.h"
#include "testhost/command/host_command.h"
#include "testhost/command/terminal_text.h"
#include "testhost/tools/file_paths.h"

#if defined(_WIN32)
namespace {
// Ctrl-C ends the command with 130, as a shell reports a program that SIGINT ended;
// the system's own handler would end it with STATUS_CONTROL_C_EXIT, which wine passes on as 0.
// At once: the run's thread stops wherever it is, as natively.
BOOL WINAPI EndOnInterrupt(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    TerminateProcess(GetCurrentProcess(), kCommandInterrupted);
    return TRUE;
}
}  // namespace
#endif

int main(int argc, char** argv) {
#if defined(_WIN32)
    SetConsoleCtrlHandler(EndOnInterrupt, TRUE);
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
