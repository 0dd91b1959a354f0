// The file-select panel below the host's controls: a button that picks a BMP
// file into the current slot, and the slot label.
#pragma once

#include <cstdint>

#include "host/filter_table.h"
#include "start/bitmap_slots.h"

struct StartLibraryState;

constexpr int kSlotLabelSize = 1024;  // terminator included

// "%d:%s" of a slot and its file name, cut to the label buffer.
void FormatSlotLabel(int32_t slot, const char* name, char (&text)[kSlotLabelSize]);
// Puts the label of slot into the panel, when there is one.
void ShowSlotLabel(WindowHandle panel, int32_t slot, const BitmapSlotArrays& slots);

// Creates the panel from the library's template, grows the settings window by the panel's
// height, puts the panel in that band and shows CurrentSlot's label. Leaves no panel when
// creation fails. The panel's window carries state, to which its button's commands go.
// A panel made earlier and not yet removed is kept while it is a live child of this settings
// window, and only its label shown again; a panel in another window is removed first.
void AddFileSelectPanel(StartLibraryState& state, WindowHandle settingsWindow, ModuleHandle module);
// True while the state's panel is a live window; a handle whose window is gone is forgotten.
bool FileSelectPanelExists(StartLibraryState& state);
// The panel destroyed while its window is still the one made; the handle forgotten either way.
void RemoveFileSelectPanel(StartLibraryState& state);

// A command from the panel: its button opens the modal file-open dialog; OK replaces the current
// slot's name and path.
void HandleFileSelectPanelCommand(StartLibraryState& state, int controlId);
