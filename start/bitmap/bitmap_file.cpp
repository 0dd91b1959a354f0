#include "start/bitmap/bitmap_file.h"

#include "platform/file_reading.h"
#include "start/bitmap/bmp_header.h"

BitmapFile::~BitmapFile() { Release(); }

void BitmapFile::Release() {
    if (!fileData) return;
    PlatformFreeTemporary(fileData);
    fileData = nullptr;
    fileHeader = infoHeader = bitmapInfo = pixelBits = nullptr;
    fileSize = 0;
    path.clear();
}

int32_t BitmapFile::Load(const char* filePath, BitmapReadFailure* failure) {
    BitmapReadFailure ignored;
    BitmapReadFailure& why = failure ? *failure : ignored;
    Release();
    path = filePath ? filePath : "";
    uint8_t* bytes = nullptr;
    size_t size = 0;
    why = BitmapReadFailure::CannotOpen;
    if (PlatformReadWholeFile(path.c_str(), &bytes, &size) != FileReadResult::Read) return 0;
    fileData = bytes;
    fileSize = size;
    LittleEndianReader reader(Bytes());
    if (reader.Read16(bmp_header::kMagicPosition) != bmp_header::kMagic || reader.Overran()) {
        Release();
        why = BitmapReadFailure::NotABitmap;
        return 0;
    }
    why = BitmapReadFailure::None;
    // Views only where the bytes are; whether the headers fit the file is the layout's to judge.
    fileHeader = fileData;
    if (size >= bmp_header::kFileHeaderSize) {
        infoHeader = bitmapInfo = fileData + bmp_header::kFileHeaderSize;
        const uint64_t offBits = reader.Read32(bmp_header::kOffBitsPosition);
        if (offBits <= size) pixelBits = fileData + offBits;
    }
    return 1;
}
