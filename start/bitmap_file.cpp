#include "start/bitmap_file.h"

#include "platform/platform.h"
#include "start/start_texts.h"

namespace {
constexpr uint16_t kBitmapMagic = 19778;  // "BM"
constexpr size_t kOffBitsPosition = 10;
}  // namespace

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
    if (size < 2 || ReadLittle16(fileData) != kBitmapMagic) {
        PlatformShowMessage(messageOwner, start_texts::kMessageCaption, start_texts::kBadFormatMessage);
        Release();
        return 0;
    }
    // Views only where the bytes are; whether the headers fit the file is the mask builder's to judge.
    fileHeader = fileData;
    if (size >= kBitmapFileHeaderSize) {
        infoHeader = bitmapInfo = fileData + kBitmapFileHeaderSize;
        const size_t offBits = ReadLittle32(fileData + kOffBitsPosition);
        if (offBits <= size) pixelBits = fileData + offBits;
    }
    return 1;
}
