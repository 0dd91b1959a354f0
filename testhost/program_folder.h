// The folder of the running program, where the plug-ins are copied beside it.
#pragma once

#include <string>

// "" when the system does not tell.
std::string ProgramFolder();
