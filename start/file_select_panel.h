// The file-select panel below the host's controls: a button that picks a BMP
// file into the current slot, and the slot label.
#pragma once

#include <cstdint>

#include "host/filter_table.h"

constexpr int kSlotLabelSize = 1024;  // terminator included

// "%d:%s" of a slot and its file name, cut to the label buffer.
void FormatSlotLabel(int32_t slot, const char* name, char (&text)[kSlotLabelSize]);
// Puts the label of CurrentSlot into the panel, when there is one.
void ShowSlotLabel();

// Creates the panel from the library's template, grows the settings window by the panel's
// height and puts the panel in that band. Leaves no panel when creation fails.
void AddFileSelectPanel(WindowHandle settingsWindow, ModuleHandle module);
void RemoveFileSelectPanel();

// The panel's button: the modal file-open dialog; OK replaces the current slot's name and path.
void PickFileIntoCurrentSlot();
