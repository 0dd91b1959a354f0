// A path's last separator and the file name after it, as the system's ANSI code page
// reads them: on Windows the second byte of a double-byte character can be a backslash
// that separates nothing.
#pragma once

#include <cstddef>
#include <string>

// The last slash or backslash that is a character of its own; npos when there is none.
size_t LastSeparator(const std::string& path);
// The file name part of a path, after its last separator.
std::string FileNameOf(const std::string& path);
