// The reader's entry for a path: the file read into memory and its picture's
// layout checked against the bytes, before anyone holds it.
#pragma once

#include <memory>
#include <string>

#include "host/filter_table.h"
#include "start/bitmap/bitmap_file.h"
#include "start/bitmap/bitmap_layout.h"

// A file read and checked but not yet held: nothing outside the load sees it.
struct LoadedBitmap {
    std::unique_ptr<BitmapFile> file;
    BitmapLayout layout;
};

// May wait in the message box (owned by messageOwner), whose loop can deliver any host callback.
// False, with loaded untouched, when the file cannot be opened or held (silently) or is not a BMP
// whose picture can be read (with the message box).
bool LoadBitmap(const std::string& path, WindowHandle messageOwner, LoadedBitmap* loaded);
