/*
 * Finds where a path's file name begins. The scan runs forward because only the lead byte before
 * it shows that a backslash byte is half of a character.
 */
#include "testhost/emulator/file_names.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

size_t LastSeparator(const std::string& path) {
    size_t found = std::string::npos;
    for (size_t i = 0; i < path.size(); ++i) {
#if defined(_WIN32)
        if (IsDBCSLeadByte(BYTE(path[i])) && i + 1 < path.size()) {
            ++i;
            continue;
        }
#endif
        if (path[i] == '/' || path[i] == '\\') found = i;
    }
    return found;
}

std::string FileNameOf(const std::string& path) {
    // A path that ends in a separator gives an empty name.
    const size_t slash = LastSeparator(path);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
