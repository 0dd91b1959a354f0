// One BMP file held whole in memory exactly as it lies on disk, with views of
// its headers, colour table and pixel rows: the reader's entry for a path. The
// file is read whole and its bytes judged whole (bitmap_layout.h) before anyone
// holds it. Shows nothing: why a file is refused is returned, and the settings
// road tells the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "start/bitmap/bitmap_layout.h"
#include "start/bitmap/byte_reader.h"
#include "start/bitmap/root_object.h"

class BitmapFile : public RootObject {
public:
    BitmapFile() = default;
    ~BitmapFile() override;

    // 1 when the file was read whole and ParseBitmap takes its bytes, with layout filled; 0 otherwise,
    // holding nothing. refusal, when given, says why (None on 1).
    int32_t Load(const char* filePath, BitmapLayout* layout, BitmapRefusal* refusal = nullptr);
    void Release();
    // The bytes held; empty while nothing is loaded.
    ByteSpan Bytes() const { return ByteSpan{fileData, fileSize}; }

    uint8_t* fileData = nullptr;  // the whole file; null while nothing is loaded
    // Views of the file's parts, set by a successful Load. The layout and the decoder read the
    // same bytes through Bytes(), every offset bounded there: only the reader's test reads these.
    const uint8_t* fileHeader = nullptr;  // file byte 0
    const uint8_t* infoHeader = nullptr;  // file byte 14
    const uint8_t* bitmapInfo = nullptr;  // file byte 14: the info header and the colour table behind it
    const uint8_t* pixelBits = nullptr;   // file byte bfOffBits
    // The path of the last Load: the file held, or one that could not be opened. Release empties it
    // with the bytes. The settings road compares it with the slot's path to keep or drop the file.
    std::string path;
    size_t fileSize = 0;  // bytes held: nothing past them is ever read
};

// A file read and judged but not yet held: nothing outside the load sees it.
struct LoadedBitmap {
    std::unique_ptr<BitmapFile> file;
    BitmapLayout layout;
};

// None with loaded filled; otherwise loaded is untouched and the reason is returned.
BitmapRefusal LoadBitmap(const std::string& path, LoadedBitmap* loaded);

// Whether the user is told of a refusal: every reason of the bytes is; a file that cannot be opened is not.
inline bool RefusedAsNoReadableBitmap(BitmapRefusal refusal) {
    return refusal != BitmapRefusal::None && refusal != BitmapRefusal::CannotOpen;
}
