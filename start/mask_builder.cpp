#include "start/mask_builder.h"

#include <cstdio>
#include <new>

#include "platform/platform.h"
#include "start/bitmap_file.h"
#include "start/bitmap_slots.h"
#include "start/file_select_panel.h"
#include "start/mask_decoder.h"
#include "start/mask_render.h"
#include "start/start_state.h"
#include "start/start_texts.h"

char BitmapCheckLabel[kBitmapCheckLabelSize];
BitmapFile* HeldBitmap = nullptr;

namespace {
constexpr int kInsideCheck = 0;
constexpr int kBitmapCheck = 2;

BitmapLayout HeldLayout;  // checked when the held file was loaded

// Loads the slot's file; a file that cannot be read or decoded is not held, and one that exists but
// cannot be decoded says so.
bool HoldBitmap(const std::string& path) {
    HeldBitmap = new (std::nothrow) BitmapFile;
    if (!HeldBitmap) return false;
    const bool loaded = HeldBitmap->Load(path.c_str()) == 1;
    if (!loaded || !ReadBitmapLayout(*HeldBitmap, &HeldLayout)) {
        if (loaded) PlatformShowMessage(start_texts::kMessageCaption, start_texts::kBadFormatMessage);
        DropHeldBitmap();
        return false;
    }
    return true;
}

// False when mask mode has to end: no memory for the MaskBuffer or the working rows.
bool BuildMask(const StartSettings& settings, ConvertRgbToYcFn convertRgbToYc) {
    RangeState.left = settings.x;
    RangeState.top = settings.y;
    RangeState.right = HeldLayout.width;
    RangeState.bottom = HeldLayout.rows;
    const int64_t maskPixels = int64_t(settings.width) * settings.height;
    if (maskPixels > INT32_MAX) {
        ReleaseMaskBuffer();
        return false;
    }
    if (maskPixels > MaskCapacity) ReserveMaskBuffer(int32_t(maskPixels));
    if (!RangeState.mask) return false;
    if (!RenderMask(*HeldBitmap, HeldLayout, RangeState.mask, settings.width, settings.height, convertRgbToYc)) {
        ReleaseMaskBuffer();
        return false;
    }
    RangeState.right = settings.width;
    RangeState.bottom = settings.height;
    return true;
}
}  // namespace

void DropHeldBitmap() {
    if (!HeldBitmap) return;
    HeldBitmap->Release();
    delete HeldBitmap;
    HeldBitmap = nullptr;
}

void UpdateStartSettings(const StartSettings& settings, int32_t* checkValues, const char** checkNames,
                         ConvertRgbToYcFn convertRgbToYc) {
    if (FileSelectPanel) {
        CurrentSlot = settings.slot;
        ShowSlotLabel();
    }
    const std::string& name = SlotName(settings.slot);
    const std::string& path = SlotPath(settings.slot);
    if (checkValues[kBitmapCheck] == 1) {
        if (name.empty()) {
            checkValues[kBitmapCheck] = 0;
        } else {
            checkNames[kInsideCheck] = start_texts::kCheckWhiteOnly;
            std::snprintf(BitmapCheckLabel, sizeof BitmapCheckLabel, "%s", name.c_str());
            checkNames[kBitmapCheck] = BitmapCheckLabel;
        }
        if (HeldBitmap && HeldBitmap->path != path) DropHeldBitmap();  // byte for byte, case included
        if (!path.empty() && !HeldBitmap) {
            RangeState.right = 0;
            RangeState.bottom = 0;
            if (!HoldBitmap(path)) checkValues[kBitmapCheck] = 0;
        }
        if (HeldBitmap && (RangeState.right != settings.width || RangeState.bottom != settings.height)) {
            if (!BuildMask(settings, convertRgbToYc)) checkValues[kBitmapCheck] = 0;
        }
    }
    if (checkValues[kBitmapCheck] == 0) {
        checkNames[kInsideCheck] = start_texts::kCheckInsideOnly;
        checkNames[kBitmapCheck] = start_texts::kCheckBitmap;
        DropHeldBitmap();
        ReleaseMaskBuffer();
        RangeState.left = settings.x;
        RangeState.top = settings.y;
        RangeState.right = settings.x + settings.width;
        RangeState.bottom = settings.y + settings.height;
    }
}
