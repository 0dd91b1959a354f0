// The reader's entry for a path: the file read into memory and its picture's
// layout checked against the bytes, before anyone holds it. Shows nothing: what
// went wrong is returned, and the settings road tells the user.
#pragma once

#include <memory>
#include <string>

#include "start/bitmap/bitmap_file.h"
#include "start/bitmap/bitmap_layout.h"

// A file read and checked but not yet held: nothing outside the load sees it.
struct LoadedBitmap {
    std::unique_ptr<BitmapFile> file;
    BitmapLayout layout;
};

// None with loaded filled; otherwise loaded is untouched: CannotOpen when the file cannot be
// opened or held, NotABitmap when it is no BMP whose picture can be read.
BitmapReadFailure LoadBitmap(const std::string& path, LoadedBitmap* loaded);
