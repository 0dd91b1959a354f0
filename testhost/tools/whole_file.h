// Files that are either wholly written or left as they were: the bytes go into a new
// file beside the target, which replaces the target only once every byte is written
// and flushed, so a full disk or a cut-off write never leaves half a picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// On failure the target is as it was, or still absent, nothing is left beside it, and error
// says why: "cannot create PATH: reason" when the new file could not be made, "cannot write
// PATH: reason" after that. A folder is refused with the same words on every system; a device
// or a FIFO, which cannot be replaced, is written directly.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);
