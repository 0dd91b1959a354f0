// The command line every benchmark program takes: --csv=PATH names the file for
// its rows. bench.sh gives each program its file so.
#pragma once

#include <string>

// Takes --csv=PATH out of argv and returns PATH, leaving the other arguments in argv for a program
// that has some (othersAllowed); empty, with the usage on stderr, when the path is missing or given
// twice, or another argument is given to a program that takes none.
std::string TakeCsvPath(int* argc, char** argv, bool othersAllowed);
