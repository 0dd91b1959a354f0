// The settings calls: tracks and check boxes changed as the settings window changes them,
// values past the tracks' bounds, a tick on a file that is no usable BMP, and
// UpdateSettings with its outcome foretold and checked.
#include <climits>
#include <cstring>

#include "pair/start_controls.h"
#include "start/bitmap_slots.h"
#include "start/start_texts.h"
#include "tests/support/calls/call_driver.h"

using namespace start_controls;

namespace {
constexpr int32_t kTrackUpperBounds[kTrackCount] = {1024, 720, 1024, 720, 100};

// A slot's name or path as the start filter reads it: none past the 101 slots.
const std::string& SlotTextAt(const std::vector<std::string>& texts, int32_t slot) {
    static const std::string kNone;
    return slot >= 0 && slot < kSlotCount ? texts[size_t(slot)] : kNone;
}
}  // namespace

HostedFilter* CallRunner::Driver::PickStart() { return starts[size_t(starts.size() > 1 && random.Chance(35) ? 1 : 0)]; }

FilterKind CallRunner::Driver::KindOf(const HostedFilter* filter) const {
    for (const Member& m : chain)
        if (m.filter == filter) return m.kind;
    return FilterKind::Invert;
}

ControlValues CallRunner::Driver::Controls(const HostedFilter* start) { return ReadControlValues(start->record); }

std::string CallRunner::Driver::Describe(const HostedFilter* start) const {
    const ControlValues c = Controls(start);
    return Text(start == starts.front() ? "start" : "second start", " at ", c.x, ",", c.y, " ", c.width, "x",
                c.height, " slot ", c.slot, " checks ", c.keepInside, c.preview, c.maskMode);
}

int32_t CallRunner::Driver::RegionValue(int track) {
    const int32_t size = track % 2 == 0 ? width : height;
    if (random.Chance(6)) return 0;
    return random.Chance(85) ? random.Below(size + 8) : random.Below(kTrackUpperBounds[track] + 1);
}

// The slots named, with a usable file at their path.
std::vector<int32_t> CallRunner::Driver::UsableSlots() {
    std::vector<int32_t> slots;
    for (int32_t i = 0; i < kSlotCount; ++i)
        if (!expected.slotNames[size_t(i)].empty() && pool.KindAt(expected.slotPaths[size_t(i)]) == FileKind::Good)
            slots.push_back(i);
    return slots;
}

// The slots whose path holds a file that is no usable BMP: the message box's.
std::vector<int32_t> CallRunner::Driver::UnusableSlots() {
    std::vector<int32_t> slots;
    for (int32_t i = 0; i < kSlotCount; ++i)
        if (pool.KindAt(expected.slotPaths[size_t(i)]) == FileKind::Bad) slots.push_back(i);
    return slots;
}

// Often a slot whose file is usable, where mask mode can hold, or one that brings the message box;
// else any of the cases or any slot.
int32_t CallRunner::Driver::SlotValue() {
    const int roll = random.Below(100);
    const std::vector<int32_t> slots = roll < 45 ? UsableSlots() : roll < 65 ? UnusableSlots() : std::vector<int32_t>{};
    if (!slots.empty()) return slots[size_t(random.Below(int32_t(slots.size())))];
    return roll < 85 ? random.Below(kCaseSlots) : roll < 92 ? 100 : random.Below(kSlotCount);
}

// One track or check box changed as the settings window does; UpdateSettings when notify.
void CallRunner::Driver::ChangeSetting(bool notify) {
    HostedFilter* start = PickStart();
    const int roll = random.Below(100);
    if (roll < 50) {
        const int track = random.Below(4);
        host->SetTrack(start, track, RegionValue(track), false);
    } else if (roll < 66) {
        host->SetTrack(start, kTrackSlot, SlotValue(), false);
    } else if (roll < 84) {
        host->SetCheck(start, kCheckBitmap, random.Chance(75) ? 1 : 0, false);
    } else if (roll < 92) {
        host->SetCheck(start, kCheckInsideOnly, random.Below(2), false);
    } else {
        host->SetCheck(start, kCheckPreview, random.Chance(30) ? 1 : 0, false);
    }
    if (notify)
        CallUpdateSettings(start);
    else
        Trace("changed without UpdateSettings: " + Describe(start));
}

// A host that does not keep a track within its bounds: the value goes into the record as it is.
void CallRunner::Driver::WriteUnclampedTrack() {
    HostedFilter* start = PickStart();
    const int track = random.Below(kTrackCount);
    const int32_t values[] = {-1, -7, INT32_MIN, INT32_MAX, kTrackUpperBounds[track] + 1, 1025, 721};
    start->trackValues[size_t(track)] = values[random.Below(7)];
    expected.unclampedTracks = true;
    unclamped = Unclamped{start, track, 1 + random.Below(8)};
    if (random.Chance(70))
        CallUpdateSettings(start);
    else
        Trace("written past its bounds: " + Describe(start));
}

bool CallRunner::Driver::WithinBounds(const HostedFilter* start) {
    for (int i = 0; i < kTrackCount; ++i)
        if (start->trackValues[size_t(i)] < 0 || start->trackValues[size_t(i)] > kTrackUpperBounds[i]) return false;
    return true;
}

const std::string& CallRunner::Driver::SlotNameAt(int32_t slot) const { return SlotTextAt(expected.slotNames, slot); }
const std::string& CallRunner::Driver::SlotPathAt(int32_t slot) const { return SlotTextAt(expected.slotPaths, slot); }

// Mask mode asked for on a slot whose file is no usable BMP: the message box comes up.
void CallRunner::Driver::TickOnUnusableFile() {
    HostedFilter* start = PickStart();
    std::vector<int32_t> slots = UnusableSlots();
    // None: spoil the file of a named slot that is not the one expected held.
    for (int32_t i = 0; i < kCaseSlots && slots.empty(); ++i) {
        const std::string& path = expected.slotPaths[size_t(i)];
        if (path != held.heldPath && pool.Spoil(path)) slots.push_back(i);
    }
    if (slots.empty()) return;
    host->SetTrack(start, kTrackSlot, slots[size_t(random.Below(int32_t(slots.size())))], false);
    host->SetCheck(start, kCheckBitmap, 1, false);
    CallUpdateSettings(start);
}

SettingsInput CallRunner::Driver::InputOf(const HostedFilter* start) const {
    SettingsInput input{};
    input.controls = Controls(start);
    input.name = SlotNameAt(input.controls.slot);
    input.path = SlotPathAt(input.controls.slot);
    input.kind = pool.KindAt(input.path);
    const PoolFile* file = pool.Find(input.path);
    input.fileSize = file ? file->bytes.size() : 0;
    input.maskBefore = Block().mask;
    input.rightBefore = Block().right, input.bottomBefore = Block().bottom;
    return input;
}

SettingsSeen CallRunner::Driver::Seen(int boxes) const {
    const char* const* names = starts.front()->record.checkNames;
    SettingsSeen seen{};
    seen.maskMode = std::strcmp(names[kCheckInsideOnly], start_texts::kCheckWhiteOnly) == 0;
    seen.mask = Block().mask;
    seen.right = Block().right, seen.bottom = Block().bottom;
    seen.boxes = boxes;
    seen.heldBlocks = native_system::LiveBlocks(kNativeTemporaryMemory) - temporaryBlocksBefore;
    seen.heldBytes = native_system::LiveBytes(kNativeTemporaryMemory) - temporaryBytesBefore;
    return seen;
}

// UpdateSettings as the host calls it, and what must hold when it returns.
void CallRunner::Driver::CallUpdateSettings(HostedFilter* start) {
    Trace("UpdateSettings of " + Describe(start));
    const int exitsBefore = exits, nestedBefore = figures.nestedCalls, boxesBefore = figures.messageBoxes;
    const bool foretold = sharedRefusedFrom < 0 && temporaryRefusedFrom < 0;
    const SettingsInput input = InputOf(start);
    const SettingsOutcome outcome = PredictSettings(held, input);
    if (expected.panelExpected) expected.currentSlot = input.controls.slot;
    host->UpdateSettings(start);
    expected.cornerKnown = false;      // a build places the mask's corner
    if (exits != exitsBefore) return;  // ended meanwhile: the call did nothing more, not even the redraw
    ++redraws[start];
    const ControlValues c = Controls(start);
    if (expected.panelExpected) expected.currentSlot = c.slot;
    const SettingsSeen seen = Seen(figures.messageBoxes - boxesBefore);
    expected.settingsKnown = true;
    expected.settingsName = SlotNameAt(c.slot);
    expected.settingsPath = SlotPathAt(c.slot);
    if (c.maskMode != (seen.maskMode ? 1 : 0))
        return Fault(Text("UpdateSettings left check box 2 at ", c.maskMode, " under ",
                          seen.maskMode ? "mask" : "rectangle", " mode's names"));
    if (seen.maskMode && expected.settingsName.empty()) return Fault("mask mode on a slot without a name");
    if (!seen.maskMode) expected.rectangle = ExpectedRectangle{c.x, c.y, c.width, c.height};
    const bool rectangleOverHeldFile = expected.rectangleOverHeldFile;
    expected.rectangleOverHeldFile = false;
    if (foretold && figures.nestedCalls == nestedBefore) {
        ++figures.predictedSettings;
        // After a frame's rectangle over the file kept held, an outcome that builds nothing brings
        // words 7 and 8 back to the size the mask was built for.
        SettingsInput before = input;
        if (rectangleOverHeldFile && !held.heldPath.empty() && outcome.record.heldPath == held.heldPath)
            before.rightBefore = held.builtWidth, before.bottomBefore = held.builtHeight;
        const std::string wrong = OutcomeDifference(outcome, before, seen);
        if (!wrong.empty()) return Fault("UpdateSettings left " + wrong + " for " + outcome.why);
        held = outcome.record;
    } else {
        held = RecordFromSeen(seen, expected.settingsPath);
    }
}
