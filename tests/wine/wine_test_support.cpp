/*
 * Builds the plug-in paths by appending fixed file names to ProgramFolder().
 */
#include "tests/wine/wine_test_support.h"


std::string StartLibraryPath() { return ProgramFolder() + "\\Velmora.auf"; }
std::string ApplyLibraryPath() { return ProgramFolder() + "\\VelmoraExe.auf"; }
