#include "start/mask_builder.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "pair/start_controls.h"
#include "platform/platform.h"
#include "start/bitmap_file.h"
#include "start/bitmap_slots.h"
#include "start/file_select_panel.h"
#include "start/mask_decoder.h"
#include "start/mask_render.h"
#include "start/range_words.h"
#include "start/settings_decision.h"
#include "start/start_library.h"
#include "start/start_state.h"
#include "start/start_texts.h"

namespace {
using namespace start_controls;

// A file read and checked but not yet held: nothing outside the load sees it.
struct LoadedBitmap {
    std::unique_ptr<BitmapFile> file;
    BitmapLayout layout;
};

// May wait in the message box, whose loop can deliver any host callback. A file that
// cannot be opened fails silently; one that exists but cannot be used says so.
bool LoadSlotFile(const std::string& path, WindowHandle messageOwner, LoadedBitmap* loaded) {
    std::unique_ptr<BitmapFile> file(new (std::nothrow) BitmapFile);
    if (!file || file->Load(path.c_str(), messageOwner) != 1) return false;
    BitmapLayout layout;
    if (!ReadBitmapLayout(*file, &layout)) {
        PlatformShowMessage(messageOwner, start_texts::kMessageCaption, start_texts::kBadFormatMessage);
        return false;
    }
    loaded->file = std::move(file);
    loaded->layout = layout;
    return true;
}

void Hold(LoadedBitmap&& loaded) {
    DropHeldBitmap();
    StartLibrary.HeldBitmap = loaded.file.release();
    StartLibrary.HeldLayout = loaded.layout;
    StartLibrary.MaskBuiltFor = BuiltMaskSize{};
}

// False when mask mode has to end: no memory for the MaskBuffer or the working rows.
bool BuildMask(const StartSettings& settings, ConvertRgbToYcFn convertRgbToYc) {
    StartLibrary.RangeState.left = settings.x;
    StartLibrary.RangeState.top = settings.y;
    const int64_t maskPixels = int64_t(settings.width) * settings.height;
    if (maskPixels > INT32_MAX) {
        ReleaseMaskBuffer();
        return false;
    }
    if (maskPixels > StartLibrary.MaskCapacity) ReserveMaskBuffer(int32_t(maskPixels));
    if (!StartLibrary.RangeState.mask) return false;
    if (!RenderMask(*StartLibrary.HeldBitmap, StartLibrary.HeldLayout, StartLibrary.RangeState.mask, settings.width,
                    settings.height, convertRgbToYc)) {
        ReleaseMaskBuffer();
        return false;
    }
    StartLibrary.MaskBuiltFor = BuiltMaskSize{settings.width, settings.height};
    return true;
}

SettingsFacts FactsOf(const StartSettings& settings, const std::string& name, const std::string& path) {
    SettingsFacts facts{};
    facts.maskAsked = settings.maskMode == 1;
    facts.slotNamed = !name.empty();
    facts.slotHasPath = !path.empty();
    facts.holding = StartLibrary.HeldBitmap != nullptr;
    facts.heldIsSlotFile =
        StartLibrary.HeldBitmap && StartLibrary.HeldBitmap->path == path;  // byte for byte, case included
    facts.builtForSize =
        StartLibrary.MaskBuiltFor.width == settings.width && StartLibrary.MaskBuiltFor.height == settings.height;
    facts.sizeIsEmpty = settings.width == 0 && settings.height == 0;
    return facts;
}

void EnterRectangleMode(const StartSettings& settings, const SettingsArrays& arrays) {
    arrays.checkValues[kCheckBitmap] = 0;
    arrays.checkNames[kCheckInsideOnly] = start_texts::kCheckInsideOnly;
    arrays.checkNames[kCheckBitmap] = start_texts::kCheckBitmap;
    DropHeldBitmap();
    ReleaseMaskBuffer();
    PublishRectangle(StartLibrary.RangeState, settings.x, settings.y, settings.width, settings.height);
}

// No step here waits for the user: nested callbacks find the state before or after it.
void CarryOut(const SettingsDecision& decision, LoadedBitmap&& loaded, const StartSettings& settings,
              const std::string& name, const SettingsArrays& arrays, ConvertRgbToYcFn convertRgbToYc) {
    bool maskMode = decision.maskMode && (!decision.loadSlotFile || loaded.file);
    if (decision.dropHeld) DropHeldBitmap();
    if (maskMode && decision.loadSlotFile) Hold(std::move(loaded));
    if (maskMode && decision.buildMask) maskMode = BuildMask(settings, convertRgbToYc);
    if (!maskMode) {
        EnterRectangleMode(settings, arrays);
        return;
    }
    arrays.checkNames[kCheckInsideOnly] = start_texts::kCheckWhiteOnly;
    std::snprintf(StartLibrary.BitmapCheckLabel, sizeof StartLibrary.BitmapCheckLabel, "%s", name.c_str());
    arrays.checkNames[kCheckBitmap] = StartLibrary.BitmapCheckLabel;
    if (StartLibrary.HeldBitmap) {
        StartLibrary.RangeState.right = StartLibrary.MaskBuiltFor.width;
        StartLibrary.RangeState.bottom = StartLibrary.MaskBuiltFor.height;
    }
}
}  // namespace

void DropHeldBitmap() {
    if (!StartLibrary.HeldBitmap) return;
    StartLibrary.HeldBitmap->Release();
    delete StartLibrary.HeldBitmap;
    StartLibrary.HeldBitmap = nullptr;
}

bool UpdateStartSettings(const SettingsArrays& arrays, ConvertRgbToYcFn convertRgbToYc, WindowHandle messageOwner) {
    const uint32_t exitsAtEntry = StartLibrary.ExitFilterCalls;
    for (;;) {
        const uint32_t round = ++StartLibrary.UpdateSettingsCalls;
        const StartSettings settings = ReadStartSettings(arrays.trackValues, arrays.checkValues);
        if (StartLibrary.FileSelectPanel) {
            StartLibrary.CurrentSlot = settings.slot;
            ShowSlotLabel();
        }
        // Copies: a file picked while a message box is up replaces the slot's strings.
        const std::string name = SlotName(settings.slot);
        const std::string path = SlotPath(settings.slot);
        const SettingsDecision decision = DecideSettings(FactsOf(settings, name, path));
        LoadedBitmap loaded;
        if (decision.loadSlotFile) {
            LoadSlotFile(path, messageOwner, &loaded);
            // The message box's loop may have run callbacks: after an exit nothing is left
            // to do; after a newer UpdateSettings this decision is stale.
            if (StartLibrary.ExitFilterCalls != exitsAtEntry) return false;
            if (StartLibrary.UpdateSettingsCalls != round) continue;
        }
        CarryOut(decision, std::move(loaded), settings, name, arrays, convertRgbToYc);
        return true;
    }
}

bool UpdateStartSettings(const StartSettings& settings, int32_t* checkValues, const char** checkNames,
                         ConvertRgbToYcFn convertRgbToYc) {
    const int32_t trackValues[] = {settings.x, settings.y, settings.width, settings.height, settings.slot};
    return UpdateStartSettings(SettingsArrays{trackValues, checkValues, checkNames}, convertRgbToYc);
}
