// The host's command: one picture through the pair, or the demonstration set.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "testhost/command/pair_run.h"

// 130 is what a shell reports for a program that Ctrl-C (SIGINT) ended.
enum HostCommandExit { kCommandSucceeded = 0, kCommandFailed = 1, kCommandMisused = 2, kCommandInterrupted = 130 };

struct HostCommandEnvironment {
    std::string programName = "velmora-host";
    // Where to look for the plug-ins when --plugins is not given, in order.
    std::vector<std::string> pluginFolders;
    // Tried last: the libraries where the build made them (empty: none).
    PluginPaths builtPlugins;
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;
    // On Windows, per argument: true when the system's code page could not hold one of its
    // characters, so that the name received is not the name given (CommandLine); empty: none.
    std::vector<bool> lostArguments;
    unsigned codePage = 0;  // that code page, for the message
};

// args exclude the program name; returns a HostCommandExit.
int RunHostCommand(const std::vector<std::string>& args, const HostCommandEnvironment& environment);
