/*
 * Filters argv in place: arguments that start with --csv= are dropped, the others move down over
 * them, and argc is rewritten to match.
 */
#include "bench/bench_arguments.h"

#include <cstdio>
#include <cstring>

std::string TakeCsvPath(int* argc, char** argv, bool othersAllowed) {
    static const char kOption[] = "--csv=";
    const size_t optionLength = sizeof kOption - 1;
    std::string path;
    int paths = 0, kept = 1;
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp(argv[i], kOption, optionLength) == 0) {
            path = argv[i] + optionLength;
            ++paths;
        } else {
            argv[kept++] = argv[i];
        }
    }
    *argc = kept;
    // kept never exceeds the old argc, so this write stays within argv and keeps it
    // null-terminated.
    argv[kept] = nullptr;
    if (paths == 1 && !path.empty() && (othersAllowed || kept == 1)) return path;
    std::fprintf(stderr, "usage: %s --csv=PATH%s\n", argv[0], othersAllowed ? " [options]" : "");
    return std::string();
}
