// The handlers of the start filter's modal loops: the message box of a file that is no
// usable BMP and the file dialog, each of which may run more calls nested inside it
// before it is answered.
#include "start/start_texts.h"
#include "tests/support/calls/call_driver.h"

// One handler of each kind stays queued: each box and each dialog finds one, however deep.
void CallRunner::Driver::QueueModalHandlers() {
    native_system::WhileNextMessageShown([this] { OnMessageBox(); });
    native_system::WhileNextFileDialogOpen([this] { OnFileDialog(); });
}

void CallRunner::Driver::OnMessageBox() {
    native_system::WhileNextMessageShown([this] { OnMessageBox(); });
    ++figures.messageBoxes;
    const native_system::MessageShown& box = native_system::MessagesShown().back();
    HostedFilter* owner = nullptr;
    for (HostedFilter* start : starts)
        if (start->record.settingsWindow == box.owner) owner = start;
    Trace("message box");
    if (!owner) return Fault("a message box owned by no start filter's settings window");
    if (box.caption != start_texts::kMessageCaption || box.text != start_texts::kBadFormatMessage)
        return Fault("a message box with other texts");
    // Shown right after the read of the slot's file: the file there is no usable BMP.
    const ControlValues c = Controls(owner);
    const std::string& path = SlotPathAt(c.slot);
    if (pool.KindAt(path) != FileKind::Bad)
        return Fault("a message box for " + Shown(path) + ", which is " + KindName(pool.KindAt(path)));
    if (expected.panelExpected) expected.currentSlot = c.slot;  // each round shows the slot it reads
    // The held file, another than the one refused, was dropped before the read: the two are never
    // held together.
    held.heldPath.clear();
    held.heldSize = 0;
    if (random.Chance(60)) RunNested(1 + random.Below(3));
}

void CallRunner::Driver::OnFileDialog() {
    native_system::WhileNextFileDialogOpen([this] { OnFileDialog(); });
    ++figures.fileDialogs;
    Trace("file dialog");
    if (random.Chance(50)) RunNested(1 + random.Below(3));
    answer = native_system::FileDialogAnswer{random.Chance(75), "", ""};
    if (answer.ok) {
        const PoolFile& file = pool.Pick(random.Chance(50));
        const int nameRoll = random.Below(100), pathRoll = random.Below(100);
        answer.name = nameRoll < 85 ? file.name : nameRoll < 93 ? std::string(4200, 'n') : "\x90\xAF.bmp";
        answer.path = pathRoll < 85 ? file.path
                      : pathRoll < 93 ? folder + "/" + std::string(4500, 'p') + ".bmp"
                                      : folder + "/never.bmp";
    }
    native_system::QueueFileDialogAnswer(answer);
}
