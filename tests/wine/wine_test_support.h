// Helpers for the tests that run the real DLLs in our host under wine.
#pragma once

#include <string>

#include "testhost/tools/file_paths.h"

// The built .auf files, copied beside the test program (ProgramFolder()).
std::string StartLibraryPath();
std::string ApplyLibraryPath();
