/*
 * Reads the file, then checks its layout, and fills the caller's struct only once both have
 * succeeded.
 */
#include "start/bitmap/loaded_bitmap.h"

#include <new>

#include "platform/platform.h"
#include "start/start_texts.h"

bool LoadBitmap(const std::string& path, WindowHandle messageOwner, LoadedBitmap* loaded) {
    std::unique_ptr<BitmapFile> file(new (std::nothrow) BitmapFile);
    if (!file || file->Load(path.c_str(), messageOwner) != 1) return false;
    BitmapLayout layout;
    if (!ReadBitmapLayout(file->Bytes(), &layout)) {
        // Load shows its own message for a wrong magic; returning here frees the bytes through
        // file.
        PlatformShowMessage(messageOwner, start_texts::kMessageCaption, start_texts::kBadFormatMessage);
        return false;
    }
    loaded->file = std::move(file);
    loaded->layout = layout;
    return true;
}
