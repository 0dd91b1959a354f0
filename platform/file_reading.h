// What the BMP reader may ask of the system: a file's bytes, in memory held for
// one operation. Nothing here shows a window.
#pragma once

#include <cstddef>
#include <cstdint>

// Memory for the span of one operation (file bytes, decoded image). Null when refused.
void* PlatformAllocateTemporary(size_t bytes);
void PlatformFreeTemporary(void* block);

enum class FileReadResult { Read, CannotOpen, NoMemory };
// The whole file in one temporary block (free with PlatformFreeTemporary). Only a file on
// disk is read: a device, a pipe or a folder cannot be opened, and neither can a file whose
// read fails or delivers fewer bytes than its length.
FileReadResult PlatformReadWholeFile(const char* path, uint8_t** data, size_t* size);
