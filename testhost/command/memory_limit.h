// What a picture too large for the program's memory is told: the limit is the 32-bit
// address space, not the machine's memory, and how large a picture fits here.
#pragma once

#include <cstdint>
#include <string>

// The one message for every step that ran out of memory: subject names the picture, what says
// which step failed. The free address space is measured when called: call it once the failed
// picture's own memory is released. filterCopiesFrame: the filter in between takes a copy of
// the frame (the blur).
std::string TooLargeForMemory(const std::string& subject, int32_t width, int32_t height, const std::string& what,
                              bool filterCopiesFrame);

// The largest picture of the given proportions whose blocks of these bytes a pixel each
// fit into free regions of these sizes at once (first fit, largest first); 0 x 0 when none.
struct PictureSize {
    int32_t width = 0, height = 0;
};
PictureSize LargestFittingPicture(const uint64_t* freeRegions, size_t regionCount, const uint32_t* blockBytes,
                                  size_t blockCount, int32_t width, int32_t height);
