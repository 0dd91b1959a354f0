// The set of before/after pictures that the command writes when given no picture.
#pragma once

#include <ostream>
#include <string>

#include "testhost/command/pair_run.h"

// Writes the sample, the masks and one picture per way of using the pair into
// folder (made if missing), and names each file on out as it is written.
bool WriteDemoSet(const PluginPaths& plugins, BuiltinKind filter, const std::string& folder, std::ostream& out,
                  std::string* error);
