#include "start/file_select_panel.h"

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "start/bitmap_slots.h"
#include "start/resource_ids.h"
#include "start/start_library.h"
#include "start/start_state.h"
#include "start/start_texts.h"

namespace {
constexpr uint32_t kHideReadOnlyAndOverwritePrompt = 6;  // OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT

void OnPanelCommand(int controlId) {
    if (controlId == IDC_SELECT_FILE_BUTTON) PickFileIntoCurrentSlot();
}
}  // namespace

void FormatSlotLabel(int32_t slot, const char* name, char (&text)[kSlotLabelSize]) {
    std::snprintf(text, sizeof text, start_texts::kSlotLabelFormat, int(slot), name);
}

void ShowSlotLabel() {
    if (!StartLibrary.FileSelectPanel) return;
    char text[kSlotLabelSize];
    FormatSlotLabel(StartLibrary.CurrentSlot, SlotName(StartLibrary.CurrentSlot).c_str(), text);
    PlatformSetControlText(StartLibrary.FileSelectPanel, IDC_SLOT_LABEL, text);
}

void AddFileSelectPanel(WindowHandle settingsWindow, ModuleHandle module) {
    int32_t clientWidth = 0, clientHeight = 0;
    PlatformGetClientSize(settingsWindow, &clientWidth, &clientHeight);
    StartLibrary.FileSelectPanel = PlatformCreatePanel(module, IDD_FILE_SELECT_PANEL, settingsWindow, OnPanelCommand);
    if (!StartLibrary.FileSelectPanel) return;
    int32_t panelWidth = 0, panelHeight = 0;
    PlatformGetClientSize(StartLibrary.FileSelectPanel, &panelWidth, &panelHeight);
    // Only the height grows: a window narrower than the panel cuts it off on the right.
    const DialogFrameMetrics frame = PlatformGetDialogFrameMetrics();
    PlatformResizeWindow(settingsWindow, clientWidth + 2 * frame.frameWidth,
                         clientHeight + panelHeight + frame.smallCaptionHeight + 2 * frame.frameHeight);
    PlatformMoveWindow(StartLibrary.FileSelectPanel, 0, clientHeight);
    ShowSlotLabel();
}

void RemoveFileSelectPanel() {
    if (!StartLibrary.FileSelectPanel) return;
    PlatformDestroyWindow(StartLibrary.FileSelectPanel);
    StartLibrary.FileSelectPanel = nullptr;
}

void PickFileIntoCurrentSlot() {
    const OpenFileRequest request{start_texts::kOpenDialogTitle, start_texts::kOpenDialogFilter,
                                  start_texts::kOpenDialogInitialName, start_texts::kOpenDialogDefaultExtension,
                                  kHideReadOnlyAndOverwritePrompt};
    // A second click while the dialog is up would open another over it.
    if (StartLibrary.FileDialogOpen) return;
    StartLibrary.FileDialogOpen = true;
    const uint32_t exitsBefore = StartLibrary.ExitFilterCalls;
    std::string name, path;
    const bool picked = PlatformAskOpenFile(request, &name, &path);
    StartLibrary.FileDialogOpen = false;
    // The dialog's own loop may have run callbacks: after ExitFilter the slots are saved and
    // the pick is dropped; after UpdateSettings the slot is the one current now.
    if (!picked || StartLibrary.ExitFilterCalls != exitsBefore) return;
    if (StartLibrary.CurrentSlot < 0 || StartLibrary.CurrentSlot >= kSlotCount) return;
    StartLibrary.BitmapSlots.fileNames[StartLibrary.CurrentSlot] = name;
    StartLibrary.BitmapSlots.filePaths[StartLibrary.CurrentSlot] = path;
    ShowSlotLabel();
}
