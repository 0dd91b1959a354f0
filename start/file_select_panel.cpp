#include "start/file_select_panel.h"

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "start/bitmap_slots.h"
#include "start/resource_ids.h"
#include "start/start_state.h"
#include "start/start_texts.h"

WindowHandle FileSelectPanel = nullptr;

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
    if (!FileSelectPanel) return;
    char text[kSlotLabelSize];
    FormatSlotLabel(CurrentSlot, SlotName(CurrentSlot).c_str(), text);
    PlatformSetControlText(FileSelectPanel, IDC_SLOT_LABEL, text);
}

void AddFileSelectPanel(WindowHandle settingsWindow, ModuleHandle module) {
    int32_t clientWidth = 0, clientHeight = 0;
    PlatformGetClientSize(settingsWindow, &clientWidth, &clientHeight);
    FileSelectPanel = PlatformCreatePanel(module, IDD_FILE_SELECT_PANEL, settingsWindow, OnPanelCommand);
    if (!FileSelectPanel) return;
    int32_t panelWidth = 0, panelHeight = 0;
    PlatformGetClientSize(FileSelectPanel, &panelWidth, &panelHeight);
    // Only the height grows: a window narrower than the panel cuts it off on the right.
    const DialogFrameMetrics frame = PlatformGetDialogFrameMetrics();
    PlatformResizeWindow(settingsWindow, clientWidth + 2 * frame.frameWidth,
                         clientHeight + panelHeight + frame.smallCaptionHeight + 2 * frame.frameHeight);
    PlatformMoveWindow(FileSelectPanel, 0, clientHeight);
    ShowSlotLabel();
}

void RemoveFileSelectPanel() {
    if (!FileSelectPanel) return;
    PlatformDestroyWindow(FileSelectPanel);
    FileSelectPanel = nullptr;
}

void PickFileIntoCurrentSlot() {
    const OpenFileRequest request{start_texts::kOpenDialogTitle, start_texts::kOpenDialogFilter,
                                  start_texts::kOpenDialogInitialName, start_texts::kOpenDialogDefaultExtension,
                                  kHideReadOnlyAndOverwritePrompt};
    // A second click while the dialog is up would open another over it.
    static bool dialogOpen = false;
    if (dialogOpen) return;
    dialogOpen = true;
    const uint32_t exitsBefore = ExitFilterCalls;
    std::string name, path;
    const bool picked = PlatformAskOpenFile(request, &name, &path);
    dialogOpen = false;
    // The dialog's own loop may have run callbacks: after ExitFilter the slots are saved and
    // the pick is dropped; after UpdateSettings the slot is the one current now.
    if (!picked || ExitFilterCalls != exitsBefore) return;
    if (CurrentSlot < 0 || CurrentSlot >= kSlotCount) return;
    BitmapSlots.fileNames[CurrentSlot] = name;
    BitmapSlots.filePaths[CurrentSlot] = path;
    ShowSlotLabel();
}
