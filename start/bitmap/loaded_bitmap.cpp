/*
 * Loads a path in two steps, reading the file and then checking its layout, and hands over both
 * results together.
 */
#include "start/bitmap/loaded_bitmap.h"

#include <new>

BitmapReadFailure LoadBitmap(const std::string& path, LoadedBitmap* loaded) {
    std::unique_ptr<BitmapFile> file(new (std::nothrow) BitmapFile);
    if (!file) return BitmapReadFailure::CannotOpen;
    BitmapReadFailure failure = BitmapReadFailure::None;
    if (file->Load(path.c_str(), &failure) != 1) return failure;
    BitmapLayout layout;
    if (!ReadBitmapLayout(file->Bytes(), &layout)) return BitmapReadFailure::NotABitmap;
    // Written only after both steps pass; an earlier return destroys file.
    loaded->file = std::move(file);
    loaded->layout = layout;
    return BitmapReadFailure::None;
}
