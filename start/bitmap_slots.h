// The 101 bitmap slots (file name and full path each), their keys in the host's
// settings store, and the slot that the file-select panel fills.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

constexpr int32_t kSlotCount = 101;  // slots 0 to 100

struct BitmapSlotArrays {
    std::string fileNames[kSlotCount];  // name with extension, without the directory
    std::string filePaths[kSlotCount];  // full path
};

// Empty for a slot number outside 0 to 100.
const std::string& SlotName(const BitmapSlotArrays& slots, int32_t slot);
const std::string& SlotPath(const BitmapSlotArrays& slots, int32_t slot);

// The store as the host offers it: a found key gives true and its value.
using SettingsLoader = std::function<bool(const char* key, std::string* value)>;
using SettingsSaver = std::function<void(const char* key, const char* value)>;
using PathExistsFn = bool (*)(const char* path);

// Every slot from the store (numbered keys, the older unnumbered ones for slot 0); files gone are dropped.
void LoadBitmapSlots(BitmapSlotArrays& slots, const SettingsLoader& load, PathExistsFn pathExists);
// All 202 numbered keys, slot by slot, each name before its path.
void SaveBitmapSlots(const BitmapSlotArrays& slots, const SettingsSaver& save);
