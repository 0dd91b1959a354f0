// One BMP file held whole in memory exactly as it lies on disk, with views of
// its headers, colour table and pixel rows: the file-to-bytes step of the reader.
// Only the magic is judged here; what the picture is, the layout reads from the
// bytes (bitmap_layout.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/filter_table.h"
#include "start/bitmap/byte_reader.h"
#include "start/bitmap/root_object.h"

class BitmapFile : public RootObject {
public:
    BitmapFile() = default;
    ~BitmapFile() override;

    // 1 when the file was read and begins with "BM", 0 otherwise. A wrong magic shows the message
    // box, owned by messageOwner (the settings window), so that window is disabled while it is up.
    int32_t Load(const char* filePath, WindowHandle messageOwner = nullptr);
    void Release();
    // The bytes held; empty while nothing is loaded.
    ByteSpan Bytes() const { return ByteSpan{fileData, fileSize}; }

    uint8_t* fileData = nullptr;          // the whole file; null while nothing is loaded
    const uint8_t* fileHeader = nullptr;  // file byte 0
    const uint8_t* infoHeader = nullptr;  // file byte 14; null in a file shorter than that
    const uint8_t* bitmapInfo = nullptr;  // file byte 14: the info header and the colour table behind it
    const uint8_t* pixelBits = nullptr;   // file byte bfOffBits; null when that lies past the end
    std::string path;                     // the file loaded, or last tried
    size_t fileSize = 0;                  // bytes held: nothing past them is ever read
};
