#include "start/start_settings.h"

#include <cstdio>
#include <memory>
#include <string>

#include "pair/start_controls.h"
#include "platform/platform.h"
#include "start/bitmap/bitmap_file.h"
#include "start/bitmap_slots.h"
#include "start/control_values.h"
#include "start/file_select_panel.h"
#include "start/mask_builder.h"
#include "start/start_library.h"
#include "start/start_texts.h"

using namespace start_controls;

SettingsDecision DecideSettings(const SettingsFacts& facts) {
    SettingsDecision decision{};
    if (!facts.maskAsked) {
        // Rectangle mode: nothing of the mask is kept.
        decision.dropHeld = facts.holding;
        return decision;
    }
    if (!facts.slotNamed) {
        // Mask mode is refused, but the slot's path is still read unless it is the held file's: a
        // file that is no BMP shows its message box before the rectangle comes back.
        decision.dropHeld = facts.holding;
        decision.loadSlotFile = facts.slotHasPath && !(facts.holding && facts.heldIsSlotFile);
        return decision;
    }
    decision.maskMode = true;
    const bool keepHeld = facts.holding && facts.heldIsSlotFile;
    decision.dropHeld = facts.holding && !keepHeld;
    if (!facts.slotHasPath) return decision;  // named but no path: nothing to load; the mask stays as it is
    if (keepHeld) {
        decision.buildMask = !facts.builtForSize;
    } else {
        // A new file counts as built for 0 x 0, so that size needs no build.
        decision.loadSlotFile = true;
        decision.buildMask = !facts.sizeIsEmpty;
    }
    return decision;
}

namespace {
SettingsFacts FactsOf(const StartLibraryState& state, const ControlValues& settings, const std::string& name,
                      const std::string& path) {
    SettingsFacts facts{};
    facts.maskAsked = settings.maskMode == 1;
    facts.slotNamed = !name.empty();
    facts.slotHasPath = !path.empty();
    facts.holding = state.HeldBitmap != nullptr;
    facts.heldIsSlotFile = state.HeldBitmap && state.HeldBitmap->path == path;  // byte for byte, case included
    const BuiltMaskSize size = MaskSizeFor(settings);
    facts.builtForSize = state.MaskBuiltFor == size;
    facts.sizeIsEmpty = size == BuiltMaskSize{};
    return facts;
}

void EnterRectangleMode(StartLibraryState& state, const ControlValues& settings, const SettingsArrays& arrays) {
    arrays.checkValues[kCheckBitmap] = 0;
    arrays.checkNames[kCheckInsideOnly] = start_texts::kCheckInsideOnly;
    arrays.checkNames[kCheckBitmap] = start_texts::kCheckBitmap;
    state.HeldBitmap.reset();
    state.Range.DropMask(RegionTracks{settings.x, settings.y, settings.width, settings.height});
    state.Mode = RegionMode::Rectangle;
}

// No step here waits for the user: nested callbacks find the state before or after it.
void CarryOut(StartLibraryState& state, const SettingsDecision& decision, LoadedBitmap&& loaded,
              const ControlValues& settings, const std::string& name, const SettingsArrays& arrays,
              ConvertRgbToYcFn convertRgbToYc) {
    bool maskMode = decision.maskMode && (!decision.loadSlotFile || loaded.file);
    if (maskMode && decision.loadSlotFile) Hold(state, std::move(loaded));
    if (maskMode && decision.buildMask) maskMode = BuildMask(state, settings, convertRgbToYc);
    if (!maskMode) {
        EnterRectangleMode(state, settings, arrays);
        return;
    }
    arrays.checkNames[kCheckInsideOnly] = start_texts::kCheckWhiteOnly;
    std::snprintf(state.BitmapCheckLabel, sizeof state.BitmapCheckLabel, "%s", name.c_str());
    arrays.checkNames[kCheckBitmap] = state.BitmapCheckLabel;
    state.Mode = RegionMode::Mask;
    // Named without a path: nothing is held, and the mask and its words stay as they were.
    if (state.HeldBitmap) state.Range.PublishMask(state.MaskBuiltFor.width, state.MaskBuiltFor.height);
}
}  // namespace

void ReturnToLoadedMode(StartLibraryState& state, const char** checkNames) {
    state.HeldBitmap.reset();
    state.HeldLayout = BitmapLayout{};
    state.MaskBuiltFor = BuiltMaskSize{};
    state.Range.ReleaseAll();
    state.Mode = RegionMode::Rectangle;
    state.BitmapCheckLabel[0] = '\0';
    checkNames[kCheckInsideOnly] = start_texts::kCheckInsideOnly;
    checkNames[kCheckBitmap] = start_texts::kCheckBitmap;
}

bool UpdateStartSettings(StartLibraryState& state, const SettingsArrays& arrays, ConvertRgbToYcFn convertRgbToYc,
                         WindowHandle messageOwner) {
    const uint32_t exitsAtEntry = state.ExitFilterCalls;
    for (;;) {
        const uint32_t round = ++state.UpdateSettingsCalls;
        const ControlValues settings = ReadControlValues(arrays.trackValues, arrays.checkValues);
        if (FileSelectPanelExists(state)) {
            state.CurrentSlot = settings.slot;
            ShowSlotLabel(state.FileSelectPanel, state.CurrentSlot, state.BitmapSlots);
        }
        // Copies: a file picked while a message box is up replaces the slot's strings.
        const std::string name = SlotName(state.BitmapSlots, settings.slot);
        const std::string path = SlotPath(state.BitmapSlots, settings.slot);
        const SettingsDecision decision = DecideSettings(FactsOf(state, settings, name, path));
        // Before the slot's file is read: the two files are never held in memory together.
        if (decision.dropHeld) state.HeldBitmap.reset();
        LoadedBitmap loaded;
        if (decision.loadSlotFile && RefusedAsNoReadableBitmap(LoadBitmap(path, &loaded))) {
            PlatformShowMessage(messageOwner, start_texts::kMessageCaption, start_texts::kBadFormatMessage);
            // The message box's loop may have run callbacks. A library that ended meanwhile has
            // nothing left to do; after a newer UpdateSettings this decision is stale. One that
            // ended and started again goes on: the file is still refused, so the rectangle comes
            // back and the window shows it.
            if (EndedSince(state, exitsAtEntry)) return false;
            if (state.UpdateSettingsCalls != round) continue;
        }
        CarryOut(state, decision, std::move(loaded), settings, name, arrays, convertRgbToYc);
        return true;
    }
}
