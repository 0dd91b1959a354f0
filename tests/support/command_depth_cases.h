// The command's inputs in each depth a user's file may have, one list that the native runner
// (the linked-in libraries) and the wine runner (the DLLs) both run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/command_expectation.h"

// Runs the command with these arguments, as the runner runs it.
using CommandRunner = std::function<CommandOutput(const std::vector<std::string>& args)>;

// Each depth's file written to input, run into output over one region: what the command writes
// must be the model's picture of the colours the file holds.
void ExpectEveryDepthRunsLikeItsColours(const CommandRunner& run, const std::string& input, const std::string& output);
