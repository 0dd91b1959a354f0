#include "start/file_select_panel.h"

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "start/resource_ids.h"
#include "start/start_library.h"
#include "start/start_texts.h"

namespace {
constexpr uint32_t kHideReadOnlyAndOverwritePrompt = 6;  // OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT

void PickFileIntoCurrentSlot(StartLibraryState& state) {
    const OpenFileRequest request{start_texts::kOpenDialogTitle, start_texts::kOpenDialogFilter,
                                  start_texts::kOpenDialogInitialName, start_texts::kOpenDialogDefaultExtension,
                                  kHideReadOnlyAndOverwritePrompt};
    // A second click while the dialog is up would open another over it.
    if (state.FileDialogOpen) return;
    state.FileDialogOpen = true;
    const uint32_t exitsBefore = state.ExitFilterCalls;
    std::string name, path;
    const bool picked = PlatformAskOpenFile(request, &name, &path);
    state.FileDialogOpen = false;
    // The dialog's own loop may have run callbacks: a library that ended meanwhile has saved its
    // slots, and the pick is dropped; one running again, after an ExitFilter and an InitFilter,
    // takes it like any other. Either way the slot is the one CurrentSlot names now, and the
    // label is the current panel's.
    if (!picked || EndedSince(state, exitsBefore)) return;
    if (state.CurrentSlot < 0 || state.CurrentSlot >= kSlotCount) return;
    state.BitmapSlots.fileNames[state.CurrentSlot] = name;
    state.BitmapSlots.filePaths[state.CurrentSlot] = path;
    if (FileSelectPanelExists(state)) ShowSlotLabel(state.FileSelectPanel, state.CurrentSlot, state.BitmapSlots);
}

// The panel's button, delivered by its window with the state that made the panel.
void OnPanelCommand(void* context, int controlId) {
    HandleFileSelectPanelCommand(*static_cast<StartLibraryState*>(context), controlId);
}

// The window the state's panel sits in; null once the panel's window is gone.
WindowHandle LivePanelParent(StartLibraryState& state) {
    return PlatformLivePanelParent(state.FileSelectPanel, OnPanelCommand, &state);
}
}  // namespace

void FormatSlotLabel(int32_t slot, const char* name, char (&text)[kSlotLabelSize]) {
    std::snprintf(text, sizeof text, start_texts::kSlotLabelFormat, int(slot), name);
}

void ShowSlotLabel(WindowHandle panel, int32_t slot, const BitmapSlotArrays& slots) {
    if (!panel) return;
    char text[kSlotLabelSize];
    FormatSlotLabel(slot, SlotName(slots, slot).c_str(), text);
    PlatformSetControlText(panel, IDC_SLOT_LABEL, text);
}

void AddFileSelectPanel(StartLibraryState& state, WindowHandle settingsWindow, ModuleHandle module) {
    if (state.FileSelectPanel) {
        const WindowHandle parent = LivePanelParent(state);
        // A second InitFilter without an ExitFilter keeps the panel that is in this settings
        // window: another one would be left behind in it, and the window would grow twice.
        if (parent && parent == settingsWindow) {
            ShowSlotLabel(state.FileSelectPanel, state.CurrentSlot, state.BitmapSlots);
            return;
        }
        // The panel of another settings window goes, so that none is left reaching the state;
        // a handle whose window is gone (and may name another by now) is only forgotten.
        if (parent) PlatformDestroyWindow(state.FileSelectPanel);
        state.FileSelectPanel = nullptr;
    }
    int32_t clientWidth = 0, clientHeight = 0;
    PlatformGetClientSize(settingsWindow, &clientWidth, &clientHeight);
    state.FileSelectPanel = PlatformCreatePanel(module, IDD_FILE_SELECT_PANEL, settingsWindow, OnPanelCommand, &state);
    if (!state.FileSelectPanel) return;
    int32_t panelWidth = 0, panelHeight = 0;
    PlatformGetClientSize(state.FileSelectPanel, &panelWidth, &panelHeight);
    // Only the height grows: a window narrower than the panel cuts it off on the right.
    const DialogFrameMetrics frame = PlatformGetDialogFrameMetrics();
    PlatformResizeWindow(settingsWindow, clientWidth + 2 * frame.frameWidth,
                         clientHeight + panelHeight + frame.smallCaptionHeight + 2 * frame.frameHeight);
    PlatformMoveWindow(state.FileSelectPanel, 0, clientHeight);
    ShowSlotLabel(state.FileSelectPanel, state.CurrentSlot, state.BitmapSlots);
}

bool FileSelectPanelExists(StartLibraryState& state) {
    if (state.FileSelectPanel && !LivePanelParent(state)) state.FileSelectPanel = nullptr;
    return state.FileSelectPanel != nullptr;
}

void RemoveFileSelectPanel(StartLibraryState& state) {
    if (!state.FileSelectPanel) return;
    if (LivePanelParent(state)) PlatformDestroyWindow(state.FileSelectPanel);
    state.FileSelectPanel = nullptr;
}

void HandleFileSelectPanelCommand(StartLibraryState& state, int controlId) {
    if (controlId == IDC_SELECT_FILE_BUTTON) PickFileIntoCurrentSlot(state);
}
