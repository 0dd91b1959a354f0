// Helpers for the tests that run the real DLLs in our host under wine.
#pragma once

#include <string>

// The folder of the test program, which holds copies of the built .auf files.
std::string ProgramFolder();
std::string StartLibraryPath();
std::string ApplyLibraryPath();
