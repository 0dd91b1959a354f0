#include "tests/support/calls/settings_prediction.h"

#include "pair/range_state.h"
#include "tests/support/calls/call_report.h"

int64_t NegativeSides::MaskPixels(int32_t width, int32_t height) {
    return width > 0 && height > 0 ? int64_t(width) * height : 0;
}

HeldRecord AfterExitFilter(const HeldRecord&) { return HeldRecord{}; }

FrameRegion RegionOfFrame(bool maskBufferExists, int32_t checkBitmap) {
    if (maskBufferExists) return FrameRegion::MaskCorner;
    return checkBitmap == 1 ? FrameRegion::NoRegionWord : FrameRegion::Rectangle;
}

namespace {
// A build of W x H succeeds with all memory given when its pixels fit 32 bits and the address
// space, and there is a MaskBuffer to hold them: a reserved one, or the one there is for an
// empty mask (a reservation of 0 pixels gets no memory).
bool BuildSucceeds(const SettingsInput& input) {
    const int64_t pixels = NegativeSides::MaskPixels(input.controls.width, input.controls.height);
    const bool fits = pixels <= INT32_MAX && uint64_t(pixels) <= SIZE_MAX / sizeof(PixelYc);
    return fits && (pixels > 0 || input.maskBefore != nullptr);
}
}  // namespace

SettingsOutcome PredictSettings(const HeldRecord& before, const SettingsInput& input) {
    SettingsOutcome out;
    const ControlValues& c = input.controls;
    out.why = Text("slot ", c.slot, " named ", Shown(input.name), " at ", Shown(input.path), " (",
                   KindName(input.kind), ")");
    const int32_t width = NegativeSides::AsDecided(c.width), height = NegativeSides::AsDecided(c.height);
    const bool heldIsSlotFile = !before.heldPath.empty() && before.heldPath == input.path;
    // Check box 2 off: the rectangle, nothing held.
    if (c.maskMode != 1) return out;
    // No name: no mask mode; the path is still read unless it is the held file's, so a file that
    // is no usable BMP shows its box.
    if (input.name.empty()) {
        out.box = !input.path.empty() && !heldIsSlotFile && input.kind == FileKind::Bad;
        return out;
    }
    // A name without a path: mask mode, nothing held, the mask as it was.
    if (input.path.empty()) {
        out.record.maskMode = out.unchanged = true;
        return out;
    }
    HeldRecord held;
    held.maskMode = true;
    held.heldPath = input.path;
    if (heldIsSlotFile) {
        held.heldSize = before.heldSize;
        held.builtWidth = before.builtWidth, held.builtHeight = before.builtHeight;
        if (before.builtWidth == width && before.builtHeight == height) {
            out.record = held;
            out.unchanged = true;
            return out;
        }
    } else {
        // Another file: read, and held only when it is a usable BMP; else its box, if it is a file.
        if (input.kind != FileKind::Good) {
            out.box = input.kind == FileKind::Bad;
            return out;
        }
        held.heldSize = input.fileSize;
        // A new file counts as built for 0 x 0.
        if (width == 0 && height == 0) {
            out.record = held;
            return out;
        }
    }
    if (!BuildSucceeds(input)) return out;
    held.builtWidth = width, held.builtHeight = height;
    out.record = held;
    out.built = true;
    return out;
}

std::string OutcomeDifference(const SettingsOutcome& p, const SettingsInput& input, const SettingsSeen& seen) {
    const HeldRecord& r = p.record;
    if (seen.maskMode != r.maskMode) return seen.maskMode ? "mask mode" : "rectangle mode";
    if (seen.boxes != (p.box ? 1 : 0)) return Text(seen.boxes, " message boxes");
    if (r.heldPath.empty() && seen.heldBlocks != 0) return Text("a file of ", seen.heldBytes, " bytes held");
    if (!r.heldPath.empty() && (seen.heldBlocks != 1 || seen.heldBytes != r.heldSize))
        return Text(seen.heldBlocks, " files of ", seen.heldBytes, " bytes held, not ", Shown(r.heldPath), " of ",
                    r.heldSize);
    if (!r.heldPath.empty() && (seen.right != r.builtWidth || seen.bottom != r.builtHeight))
        return Text("words 7 and 8 at ", seen.right, " x ", seen.bottom, ", not the ", r.builtWidth, " x ",
                    r.builtHeight, " built for");
    if (p.built && !seen.mask) return "no MaskBuffer after a build";
    if (p.unchanged && (seen.mask != input.maskBefore || seen.right != input.rightBefore ||
                        seen.bottom != input.bottomBefore))
        return "a changed mask";
    return "";
}

HeldRecord RecordFromSeen(const SettingsSeen& seen, const std::string& slotPath) {
    HeldRecord record;
    if (!seen.maskMode) return record;
    record.maskMode = true;
    if (slotPath.empty()) return record;
    record.heldPath = slotPath;
    record.heldSize = seen.heldBytes;
    record.builtWidth = seen.right, record.builtHeight = seen.bottom;
    return record;
}
