/*
 * Compares the libraries' global state, their live memory and the panel with what a test expects,
 * and appends one text per disagreement to the caller's list. Check carries on after a fault, so a
 * single call can report several. It calls KnownMask, which decodes the held file with the
 * reference decoder and keeps the last mask that matched in verified_, so an unchanged mask is not
 * decoded again.
 */
#include "tests/support/whole_state.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "apply/apply_library.h"
#include "start/resource_ids.h"
#include "start/start_callbacks.h"
#include "start/start_library.h"
#include "start/start_texts.h"
#include "testhost/emulator/colour_conversion.h"
#include "testhost/native/native_system_control.h"
#include "tests/support/reference_decoder.h"

// Each byte is xored in and the result multiplied, modulo 2^64, so the order of the bytes counts.
// Passing one call's result as the next call's digest gives the same value as one call over both
// pieces; size 0 returns digest unchanged.
uint64_t DigestOf(const void* data, size_t size, uint64_t digest) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) digest = (digest ^ bytes[i]) * 1099511628211ull;
    return digest;
}

namespace {
constexpr size_t kLabelLimit = 1023;  // the panel's label, terminator aside

template <typename... Parts>
std::string Text(const Parts&... parts) {
    std::ostringstream text;
    (text << ... << parts);
    return text.str();
}

// A name or path as a message shows it: long ones by their length.
std::string Shown(const std::string& text) {
    // A text of 80 bytes is still shown in quotes; one of 81 becomes <81 bytes>.
    return text.size() <= 80 ? "\"" + text + "\"" : Text("<", text.size(), " bytes>");
}

std::string Words(const RangeStateBlock& r) {
    return Text("words ", r.activity, " ", r.keepInside, " ", r.preview, " ", r.maxWidth, " ", r.maxHeight, " ",
                r.left, " ", r.top, " ", r.right, " ", r.bottom);
}

// The sum is made in 64 bits and then clamped, as signed overflow in 32 bits is undefined:
// 2147483647 + 1 gives 2147483647.
int32_t SaturatedSum(int32_t a, int32_t b) {
    return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX));
}
}  // namespace

void WholeStateChecker::Check(const ExpectedState& expected, std::vector<std::string>* faults) {
    auto fault = [&](const std::string& what) { faults->push_back(what); };
    const StartLibraryState& s = StartLibrary;
    const RangeStateBlock& r = s.Range.Block();
    const char* const* names = StartFilterTable()->checkNames;
    const BitmapFile* held = s.HeldBitmap.get();

    // One mode: the names, the MaskBuffer and the held file all say the same.
    if (s.Mode == RegionMode::Rectangle) {
        if (r.mask) fault("rectangle mode with a MaskBuffer");
        if (s.Range.MaskCapacity() != -1) fault(Text("rectangle mode with MaskCapacity ", s.Range.MaskCapacity()));
        if (held) fault("rectangle mode holding " + Shown(held->path));
        if (std::strcmp(names[0], start_texts::kCheckInsideOnly) != 0 ||
            std::strcmp(names[2], start_texts::kCheckBitmap) != 0)
            fault("rectangle mode under other check-box names");
        // In rectangle mode the last two words are the far corner: 10,20 with 30x40 must read 10
        // 20 40 60. In mask mode the same two words hold the mask's width and height.
        const ExpectedRectangle& e = expected.rectangle;
        if (r.left != e.x || r.top != e.y || r.right != SaturatedSum(e.x, e.width) ||
            r.bottom != SaturatedSum(e.y, e.height))
            fault(Text("rectangle words are not ", e.x, ",", e.y, " ", e.width, "x", e.height, ": ", Words(r)));
    } else {
        if (std::strcmp(names[0], start_texts::kCheckWhiteOnly) != 0 || names[2] != s.BitmapCheckLabel)
            fault("mask mode under other check-box names");
        if (expected.settingsKnown && expected.settingsName != s.BitmapCheckLabel)
            fault("check box 2 is named " + Shown(s.BitmapCheckLabel) + ", the slot " + Shown(expected.settingsName));
        // The corner counts only while a MaskBuffer exists and the test knows where it should be.
        if (r.mask && expected.cornerKnown && (r.left != expected.cornerX || r.top != expected.cornerY))
            fault(Text("the mask's corner is not ", expected.cornerX, ",", expected.cornerY, ": ", Words(r)));
    }

    // The words describe the buffers, whose capacities are what the needs so far asked for.
    // Negative sides, which only values past the tracks' bounds give, name an empty mask, not the
    // product of two negatives.
    const bool negativeSize = r.right < 0 || r.bottom < 0;
    // One side is widened before the product, since 70000 x 70000 is 4900000000 and does not fit
    // 32 bits.
    const int64_t maskPixels = negativeSize ? 0 : int64_t(r.right) * r.bottom;
    // A MaskBuffer needs a capacity above 0 even when its mask has no pixels. It may be larger
    // than the mask, but never smaller.
    if (r.mask && ((negativeSize && !expected.unclampedTracks) || s.Range.MaskCapacity() <= 0 ||
                   maskPixels > int64_t(s.Range.MaskCapacity())))
        fault(Text("a MaskBuffer of ", s.Range.MaskCapacity(), " pixels under words 7 and 8 of ", r.right, " x ", r.bottom));
    if (s.Range.SnapshotCapacity() != expected.snapshotCapacity)
        fault(Text("SnapshotCapacity ", s.Range.SnapshotCapacity(), ", the frames asked for ", expected.snapshotCapacity));
    if ((r.snapshot != nullptr) != expected.snapshotPresent)
        fault(expected.snapshotPresent ? "no SnapshotBuffer after a frame that got memory"
                                       : "a SnapshotBuffer that no frame got");
    // The frame size is held against the capacity only while the preview word is 0.
    if (r.snapshot && r.preview == 0 && int64_t(r.maxWidth) * r.maxHeight > int64_t(s.Range.SnapshotCapacity()))
        fault(Text("a SnapshotBuffer of ", s.Range.SnapshotCapacity(), " pixels under ", r.maxWidth, " x ", r.maxHeight));
    if (r.activity != expected.activity || r.keepInside != expected.keepInside || r.preview != expected.preview ||
        r.maxWidth != expected.maxWidth || r.maxHeight != expected.maxHeight)
        fault(Text("words 0 to 4 are not ", expected.activity, " ", expected.keepInside, " ", expected.preview, " ",
                   expected.maxWidth, " ", expected.maxHeight, ": ", Words(r)));

    // A held file is the current slot's, usable, and what the mask was built from.
    if (held) {
        if (!held->fileData || held->fileSize == 0) fault("a held file without bytes");
        if (!expected.settingsKnown || held->path != expected.settingsPath)
            fault("held " + Shown(held->path) + ", the current slot's path is " + Shown(expected.settingsPath));
        // Bytes() is reached only after fileData has been tested, and a test that sets no
        // wasUsableAt skips this check.
        if (held->fileData && expected.wasUsableAt && !expected.wasUsableAt(held->path, held->Bytes()))
            fault("held bytes that were never a usable file at " + Shown(held->path));
        // With a MaskBuffer the words must match the size it was built for. Without one,
        // rectangleOverHeldFile allows them to differ.
        if ((r.mask || !expected.rectangleOverHeldFile) &&
            (r.right != s.MaskBuiltFor.width || r.bottom != s.MaskBuiltFor.height))
            fault(Text("words 7 and 8 are ", r.right, " x ", r.bottom, ", the mask was built for ",
                       s.MaskBuiltFor.width, " x ", s.MaskBuiltFor.height));
        // A build for 0 x 0 needs no buffer; one side other than 0 is enough to require it.
        if ((s.MaskBuiltFor.width != 0 || s.MaskBuiltFor.height != 0) && !r.mask)
            fault("a mask built and no MaskBuffer");
    }
    // The returned pixels are not needed here: the call is made for the faults it adds and for
    // bringing verified_ up to date.
    KnownMask(faults);

    // The buffers and the held file are all the memory the libraries have.
    const size_t sharedBlocks = size_t(r.snapshot ? 1 : 0) + size_t(r.mask ? 1 : 0);
    // A capacity is -1 while there is no buffer, and as size_t that would be a huge number, so the
    // pointer is tested first.
    const size_t sharedBytes = (r.snapshot ? size_t(s.Range.SnapshotCapacity()) : 0) * sizeof(PixelYc) +
                               (r.mask ? size_t(s.Range.MaskCapacity()) : 0) * sizeof(PixelYc);
    // What was live before the test is subtracted. Should fewer blocks be live than before, the
    // unsigned result wraps to a huge value and still counts as a fault.
    const size_t liveShared = native_system::LiveBlocks(kNativeSharedMemory) - expected.sharedBlocksBefore;
    const size_t liveSharedBytes = native_system::LiveBytes(kNativeSharedMemory) - expected.sharedBytesBefore;
    if (liveShared != sharedBlocks || liveSharedBytes != sharedBytes)
        fault(Text(liveShared, " shared blocks of ", liveSharedBytes, " bytes for buffers of ", sharedBytes));
    const size_t liveTemporary = native_system::LiveBlocks(kNativeTemporaryMemory) - expected.temporaryBlocksBefore;
    const size_t liveTemporaryBytes =
        native_system::LiveBytes(kNativeTemporaryMemory) - expected.temporaryBytesBefore;
    // A held file accounts for one temporary block of exactly fileSize bytes, so Check belongs
    // between callbacks, when no work buffer is in use.
    if (liveTemporary != (held ? 1u : 0u) || liveTemporaryBytes != (held ? held->fileSize : 0))
        fault(Text(liveTemporary, " temporary blocks of ", liveTemporaryBytes, " bytes between calls"));

    if (expected.ended && (r.snapshot || r.mask || s.Range.SnapshotCapacity() != -1 || s.Range.MaskCapacity() != -1 || held ||
                           s.FileSelectPanel))
        fault("a buffer, the held file or the panel outlived ExitFilter");

    // The slots, the panel and its label.
    for (int i = 0; i < 101; ++i) {
        // The loop stops at the first slot that differs, so a shifted table gives one message
        // instead of up to 101.
        if (s.BitmapSlots.fileNames[i] == expected.slotNames[size_t(i)] &&
            s.BitmapSlots.filePaths[i] == expected.slotPaths[size_t(i)])
            continue;
        fault(Text("slot ", i, " holds ", Shown(s.BitmapSlots.fileNames[i]), " at ",
                   Shown(s.BitmapSlots.filePaths[i]), ", expected ", Shown(expected.slotNames[size_t(i)]), " at ",
                   Shown(expected.slotPaths[size_t(i)])));
        break;
    }
    if (s.CurrentSlot != expected.currentSlot)
        fault(Text("CurrentSlot ", s.CurrentSlot, ", expected ", expected.currentSlot));
    if ((s.FileSelectPanel != nullptr) != expected.panelExpected)
        fault(expected.panelExpected ? "no file-select panel" : "a file-select panel nobody made");
    if (s.FileSelectPanel) {
        auto* panel = static_cast<NativeWindow*>(s.FileSelectPanel);
        if (panel->parent != expected.panelParent) fault("the panel is in another window");
        const NativeWindow* label = NativeSystemFindChild(panel, IDC_SLOT_LABEL);
        const bool inRange = s.CurrentSlot >= 0 && s.CurrentSlot < 101;
        // Slot 7 named fish.bmp must show as 7:fish.bmp; a slot number outside 0 to 100 has no
        // name and shows as the number and colon alone.
        std::string want = Text(s.CurrentSlot, ":", inRange ? expected.slotNames[size_t(s.CurrentSlot)] : "");
        // The limit covers the number and colon too: in slot 7 a name of 2000 bytes keeps its
        // first 1021.
        want.resize(std::min(want.size(), kLabelLimit));
        if (!label || want != label->text) fault("the slot label shows " + Shown(label ? label->text : "nothing"));
    }
    if (s.FileDialogOpen != expected.dialogOpen) fault("the file dialog's flag is wrong");

    // The apply library's binding.
    const ApplyLibraryState& a = ApplyLibrary;
    if (a.StartFilterRecord != expected.bound || a.StartFilterWindow != expected.boundWindow)
        fault("the apply filter is bound to another filter");
}

// Returns the pixels the MaskBuffer was found to hold, or null when they cannot be vouched for.
// The pointer leads into verified_, so its contents change when another mask is verified.
const std::vector<PixelYc>* WholeStateChecker::KnownMask(std::vector<std::string>* faults) {
    const StartLibraryState& s = StartLibrary;
    const RangeStateBlock& r = s.Range.Block();
    // A MaskBuffer whose words do not fit it is reported by Check; nothing of it is read.
    if (!r.mask || r.right < 0 || r.bottom < 0 || int64_t(r.right) * r.bottom > int64_t(s.Range.MaskCapacity()))
        return nullptr;
    const size_t count = size_t(r.right) * size_t(r.bottom);
    // The sizes are compared first, so memcmp reads no further than either buffer goes; a mask of
    // no pixels matches an empty vector without a read.
    auto holds = [&](const std::vector<PixelYc>& pixels) {
        return pixels.size() == count && (count == 0 || std::memcmp(r.mask, pixels.data(), count * sizeof(PixelYc)) == 0);
    };
    const BitmapFile* held = s.HeldBitmap.get();
    if (held && held->fileData) {
        // Same bytes and same size save the decoding, not the comparison: the buffer is still
        // compared with the stored pixels, and if it differs the file is decoded afresh below.
        const uint64_t digest = DigestOf(held->fileData, held->fileSize);
        if (verified_.bytesDigest == digest && verified_.bytesSize == held->fileSize && verified_.width == r.right &&
            verified_.height == r.bottom && holds(verified_.pixels))
            return &verified_.pixels;
        std::vector<PixelYc> expected = ReferenceMask(held->Bytes(), r.right, r.bottom, ConvertRgbArrayToYc);
        // An empty result means an unreadable picture only when pixels were asked for; for a 0 x 5
        // mask it is the right answer.
        if (count > 0 && expected.empty()) {
            faults->push_back("the reference decoder reads no picture in the held " + Shown(held->path));
            return nullptr;
        }
        if (!holds(expected)) {
            faults->push_back(Text("the ", r.right, " x ", r.bottom, " MaskBuffer is not ", Shown(held->path),
                                   " scaled to it"));
            return nullptr;
        }
        // Only a mask that matched is stored, so a failed comparison leaves the last good one in
        // place. Masks without pixels are stored but not counted.
        verified_ = VerifiedMask{digest, held->fileSize, r.right, r.bottom, std::move(expected)};
        if (count > 0) ++masksVerified_;
        return &verified_.pixels;
    }
    // No file held (a slot named without a path): the mask stays as it was last built.
    if (verified_.width == r.right && verified_.height == r.bottom && holds(verified_.pixels)) return &verified_.pixels;
    return nullptr;
}
