// One BMP file held whole in memory exactly as it lies on disk, with views of
// its headers, colour table and pixel rows: the file-to-bytes step of the reader.
// Only the magic is judged here; what the picture is, the layout reads from the
// bytes (bitmap_layout.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "start/bitmap/byte_reader.h"
#include "start/bitmap/root_object.h"

// What went wrong with a file: one that cannot be opened or held is passed over quietly;
// one that is no BMP whose picture can be read is the caller's to tell the user of.
enum class BitmapReadFailure { None, CannotOpen, NotABitmap };

class BitmapFile : public RootObject {
public:
    BitmapFile() = default;
    ~BitmapFile() override;

    // 1 when the file was read and begins with "BM", 0 otherwise; failure, when given, says why.
    int32_t Load(const char* filePath, BitmapReadFailure* failure = nullptr);
    void Release();
    // The bytes held; empty while nothing is loaded.
    ByteSpan Bytes() const { return ByteSpan{fileData, fileSize}; }

    uint8_t* fileData = nullptr;          // the whole file; null while nothing is loaded
    // Views of the file's parts, set by a successful Load. The layout and the decoder read the
    // same bytes through Bytes(), every offset bounded there, so only the reader's tests read these.
    const uint8_t* fileHeader = nullptr;  // file byte 0
    const uint8_t* infoHeader = nullptr;  // file byte 14; null in a file shorter than that
    const uint8_t* bitmapInfo = nullptr;  // file byte 14: the info header and the colour table behind it
    const uint8_t* pixelBits = nullptr;   // file byte bfOffBits; null when that lies past the end
    // The path of the last Load: the file held, or one that could not be opened. Release empties it
    // with the bytes. The settings road compares it with the slot's path to keep or drop the file.
    std::string path;
    size_t fileSize = 0;                  // bytes held: nothing past them is ever read
};
