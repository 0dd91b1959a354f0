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
// whileWriting, when given, runs once the new file is made and half its bytes are written (for tests).
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error,
                    void (*whileWriting)() = nullptr);

// What Ctrl-C finds of the writes: a new file under way is removed at once (from any thread;
// natively from a signal handler), and then learns whether the last write's file is whole in
// its place. then runs before any write can make or move a file again: it ends the process.
enum class InterruptedWrite {
    kNothingWritten,  // no write yet, or one that failed
    kRemoved,         // a write was under way: its new file is gone, the target as it was
    kWritten,         // the last write is whole in its place
};
void EndWritesOnInterrupt(void (*then)(InterruptedWrite));
