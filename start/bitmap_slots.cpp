/*
 * Moves the slot table between memory and a key-value store reached through callbacks. Loading
 * rebuilds each slot from empty, lets the numbered keys override the older pair for slot 0, then
 * clears slots whose file is gone. Saving writes numbered keys only, so values that came from the
 * older pair are stored under slot 0's numbered keys from then on.
 */
#include "start/bitmap_slots.h"

#include "pair/start_controls.h"

using namespace start_controls;

namespace {
// Needs static lifetime, because SlotName and SlotPath return a reference to it.
const std::string kNoSlot;

bool ValidSlot(int32_t slot) { return slot >= 0 && slot < kSlotCount; }

// A name counts only with its path: a name found alone is emptied, and the path keeps what it had.
void ReadSlotKeys(const SettingsLoader& load, const char* nameKey, const char* pathKey, std::string& name,
                  std::string& path) {
    std::string value;
    // A missing name leaves both strings untouched, which lets slot 0 keep the older pair when its
    // numbered name is absent.
    if (!load(nameKey, &value)) return;
    name = value;
    if (load(pathKey, &value)) {
        path = value;
    } else {
        name.clear();
    }
}
}  // namespace

const std::string& SlotName(const BitmapSlotArrays& slots, int32_t slot) {
    return ValidSlot(slot) ? slots.fileNames[slot] : kNoSlot;
}
const std::string& SlotPath(const BitmapSlotArrays& slots, int32_t slot) {
    return ValidSlot(slot) ? slots.filePaths[slot] : kNoSlot;
}

void LoadBitmapSlots(BitmapSlotArrays& slots, const SettingsLoader& load, PathExistsFn pathExists) {
    for (int32_t i = 0; i < kSlotCount; ++i) {
        std::string& name = slots.fileNames[i];
        std::string& path = slots.filePaths[i];
        name.clear();
        path.clear();
        if (i == 0) ReadSlotKeys(load, kOlderSlotNameKey, kOlderSlotPathKey, name, path);
        ReadSlotKeys(load, SlotKey(kSlotNameKeyFormat, i).c_str(), SlotKey(kSlotPathKeyFormat, i).c_str(), name,
                     path);
        // An empty path is never passed to pathExists.
        if (!path.empty() && !pathExists(path.c_str())) {
            name.clear();
            path.clear();
        }
    }
}

void SaveBitmapSlots(const BitmapSlotArrays& slots, const SettingsSaver& save) {
    for (int32_t i = 0; i < kSlotCount; ++i) {
        save(SlotKey(kSlotNameKeyFormat, i).c_str(), slots.fileNames[i].c_str());
        save(SlotKey(kSlotPathKeyFormat, i).c_str(), slots.filePaths[i].c_str());
    }
}
