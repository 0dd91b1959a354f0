// velmora-host: our host's command line.
#include "testhost/command/host_command.h"
#include "testhost/command/terminal_text.h"
#include "testhost/emulator/file_paths.h"

int main(int argc, char** argv) {
    HostCommandEnvironment environment;
    environment.pluginFolders = {ProgramFolder()};
#if defined(VELMORA_BUILT_START_LIBRARY)
    environment.builtPlugins = PluginPaths{VELMORA_BUILT_START_LIBRARY, VELMORA_BUILT_APPLY_LIBRARY};
#endif
    const TerminalStreams terminal = OpenTerminalStreams();
    environment.out = terminal.out;
    environment.err = terminal.err;
    return RunHostCommand(std::vector<std::string>(argv + 1, argv + argc), environment);
}
