// Paths as our host meets them: the program's own folder, what a path names,
// and the pieces a picked file's path is made of.
#pragma once

#include <string>

#include "testhost/emulator/file_names.h"

// The folder of the running program, where the build copies the plug-ins; "" when the system does not tell.
std::string ProgramFolder();

// True for a regular file only: not a folder, a FIFO or a device. Asked without
// opening, since opening a FIFO would wait for a writer.
bool FileExists(const std::string& path);
bool IsFolder(const std::string& path);

// True when both paths name one existing file, however spelled (links, "..", case on Windows).
bool SameFile(const std::string& first, const std::string& second);

// The path made absolute against the current folder, as a picked file's path would be.
std::string AbsolutePath(const std::string& path);
// name in folder, with one separator between them ("" folder: name alone).
std::string JoinPath(const std::string& folder, const std::string& name);
