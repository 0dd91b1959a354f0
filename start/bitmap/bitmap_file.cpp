/*
 * Reads a BMP into one platform temporary block, has ParseBitmap judge it, and keeps the block
 * only when it passes. LoadBitmap hands the caller ownership of the file object on success.
 */
#include "start/bitmap/bitmap_file.h"

#include <new>

#include "platform/file_reading.h"
#include "start/bitmap/bmp_header.h"

BitmapFile::~BitmapFile() { Release(); }

void BitmapFile::Release() {
    // With no bytes held, path stays, so a failed open keeps its path while a refused parse clears
    // it.
    if (!fileData) return;
    PlatformFreeTemporary(fileData);
    fileData = nullptr;
    fileHeader = infoHeader = bitmapInfo = pixelBits = nullptr;
    fileSize = 0;
    path.clear();
}

int32_t BitmapFile::Load(const char* filePath, BitmapLayout* layout, BitmapRefusal* refusal) {
    BitmapRefusal ignored;
    BitmapRefusal& why = refusal ? *refusal : ignored;
    Release();
    path = filePath ? filePath : "";
    uint8_t* bytes = nullptr;
    size_t size = 0;
    why = BitmapRefusal::CannotOpen;
    if (PlatformReadWholeFile(path.c_str(), &bytes, &size) != FileReadResult::Read) return 0;
    // Held before the parse, since Bytes() views these members and Release frees them on refusal.
    fileData = bytes;
    fileSize = size;
    BitmapLayout read;
    why = ParseBitmap(Bytes(), &read);
    if (why != BitmapRefusal::None) {
        Release();
        return 0;
    }
    *layout = read;
    // The parse has seen both headers and the rows' offset inside the file.
    fileHeader = fileData;
    infoHeader = bitmapInfo = fileData + bmp_header::kFileHeaderSize;
    // For a run-length file the offset may equal fileSize, leaving this one past the last byte.
    pixelBits = fileData + read.pixelOffset;
    return 1;
}

BitmapRefusal LoadBitmap(const std::string& path, LoadedBitmap* loaded) {
    std::unique_ptr<BitmapFile> file(new (std::nothrow) BitmapFile);
    if (!file) return BitmapRefusal::CannotOpen;
    BitmapRefusal refusal = BitmapRefusal::None;
    if (file->Load(path.c_str(), &loaded->layout, &refusal) != 1) return refusal;
    loaded->file = std::move(file);
    return refusal;
}
