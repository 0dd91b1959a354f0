#include "start/bitmap/bitmap_file.h"

#include "platform/platform.h"
#include "start/bitmap/bmp_header.h"
#include "start/start_texts.h"

BitmapFile::~BitmapFile() { Release(); }

void BitmapFile::Release() {
    if (!fileData) return;
    PlatformFreeTemporary(fileData);
    fileData = nullptr;
    fileHeader = infoHeader = bitmapInfo = pixelBits = nullptr;
    fileSize = 0;
    path.clear();
}

int32_t BitmapFile::Load(const char* filePath, WindowHandle messageOwner) {
    Release();
    path = filePath ? filePath : "";
    uint8_t* bytes = nullptr;
    size_t size = 0;
    // A file that cannot be opened or held fails silently.
    if (PlatformReadWholeFile(path.c_str(), &bytes, &size) != FileReadResult::Read) return 0;
    fileData = bytes;
    fileSize = size;
    LittleEndianReader reader(Bytes());
    if (reader.Read16(bmp_header::kMagicPosition) != bmp_header::kMagic || reader.Overran()) {
        PlatformShowMessage(messageOwner, start_texts::kMessageCaption, start_texts::kBadFormatMessage);
        Release();
        return 0;
    }
    // Views only where the bytes are; whether the headers fit the file is the layout's to judge.
    fileHeader = fileData;
    if (size >= bmp_header::kFileHeaderSize) {
        infoHeader = bitmapInfo = fileData + bmp_header::kFileHeaderSize;
        const uint64_t offBits = reader.Read32(bmp_header::kOffBitsPosition);
        if (offBits <= size) pixelBits = fileData + offBits;
    }
    return 1;
}
