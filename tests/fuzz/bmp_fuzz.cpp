// Fuzz target: any bytes as the current slot's BMP file, built into masks of
// several sizes, then read by the mask preview and both blends. A crash, a
// sanitizer report or a broken invariant below is a finding. The bytes are
// served from memory as the slot's file: nothing touches the disk.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "apply/range_apply.h"
#include "pair/start_controls.h"
#include "testhost/native/native_system_control.h"
#include "start/bitmap/bitmap_file.h"
#include "start/bitmap/bitmap_layout.h"
#include "start/bitmap_slots.h"
#include "start/start_frame.h"
#include "start/range_state_writer.h"
#include "start/start_library.h"
#include "start/start_settings.h"
#include "start/start_texts.h"
#include "testhost/emulator/colour_conversion.h"
#include "tests/support/reference_decoder.h"

namespace {
using namespace start_controls;

// Temporary blocks larger than this are refused, as a machine with little memory
// would: the largest mask's working rows fit, a large file's bytes do not.
constexpr long long kTemporaryMemoryLimit = 256 << 10;

// The tracks' extremes and a few sizes between; 0 x 5 after a built mask keeps mask mode with an empty mask.
struct MaskSize {
    int32_t width, height;
};
constexpr MaskSize kMaskSizes[] = {{1, 1}, {7, 3}, {64, 48}, {1024, 720}, {0, 5}, {5, 2}};
constexpr MaskSize kLargestMask = {1024, 720};
// Scaling into the largest mask costs a hundred times the rest: only inputs whose
// length is a multiple of this go through it, and the fuzzer varies lengths freely.
constexpr size_t kLargestMaskLengthStep = 8;

// Pictures up to this many pixels are also decoded whole, the plain way, and the mask compared.
constexpr uint64_t kReferencePixels = 1 << 16;

constexpr int32_t kFrameWidth = 40, kFrameHeight = 30, kFrameStride = 41;

constexpr ConvertRgbToYcFn ToYc = ConvertRgbArrayToYc;
constexpr ConvertYcToRgbFn ToRgb = ConvertYcArrayToRgb;

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    __builtin_trap();
}

// The built mask is the whole picture decoded and scaled.
void CompareWithThePlainDecode(const StartLibraryState& state, int32_t width, int32_t height) {
    BitmapLayout layout;
    Require(ParseBitmap(state.HeldBitmap->Bytes(), &layout) == BitmapRefusal::None, "a held file whose layout is refused");
    if (uint64_t(layout.width) * uint64_t(layout.rows) > kReferencePixels || width * height == 0) return;
    const std::vector<PixelYc> expected = ReferenceMask(state.HeldBitmap->Bytes(), width, height, ToYc);
    Require(expected.size() == size_t(width) * size_t(height), "the plain decode refuses what the layout took");
    Require(std::memcmp(expected.data(), state.Range.Block().mask, expected.size() * sizeof(PixelYc)) == 0,
            "the mask differs from the whole picture decoded and scaled");
}

// The slot's path; the native system serves the input under it.
constexpr const char* kInputPath = "fuzz-input.bmp";

// The mask's readers over a small frame: the preview, the snapshot and both blends.
void ReadTheMask(StartLibraryState& state, ControlValues settings) {
    std::vector<PixelYc> pixels(size_t(kFrameStride) * kFrameHeight);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = PixelYc{int16_t(i * 37), int16_t(i), int16_t(-int(i))};
    const EditFrame frame{pixels.data(), kFrameWidth, kFrameHeight, kFrameStride, kFrameHeight};
    const ColourConversions convert{ToRgb, ToYc};
    settings.preview = 1;
    ProcessStartFrame(state.Range, state.MaskPreviewRow, settings, frame, convert);
    settings.preview = 0;
    ProcessStartFrame(state.Range, state.MaskPreviewRow, settings, frame, convert);
    for (int32_t keepInside : {0, 1}) {
        RangeStateBlock range = state.Range.Block();  // the apply filter's view, either side kept
        range.keepInside = keepInside;
        ApplyRange(range, ApplyFrame{pixels.data(), kFrameWidth, kFrameHeight, kFrameStride}, ApplyKernels{});
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t length) {
    static const uint8_t kNoByte = 0;
    native_system::ServeFile(kInputPath, length ? data : &kNoByte, length);  // an empty input is an empty file
    native_system::AllowAllMemory();
    native_system::RefuseMemory(kNativeTemporaryMemory, kTemporaryMemoryLimit);
    native_system::ResetRecords();
    StartLibraryState state;
    state.BitmapSlots.fileNames[0] = "fuzz.bmp";
    state.BitmapSlots.filePaths[0] = kInputPath;

    int32_t tracks[kTrackCount] = {3, 2, 0, 0, 0};
    int32_t checks[kCheckCount] = {1, 0, 1};
    const char* names[kCheckCount] = {start_texts::kCheckInsideOnly, start_texts::kCheckPreview,
                                      start_texts::kCheckBitmap};
    const SettingsArrays arrays{tracks, checks, names};
    for (const MaskSize& size : kMaskSizes) {
        const bool largest = size.width == kLargestMask.width && size.height == kLargestMask.height;
        if (largest && length % kLargestMaskLengthStep != 0) continue;
        tracks[kTrackWidth] = size.width;
        tracks[kTrackHeight] = size.height;
        checks[kCheckBitmap] = 1;  // ticked again after a failure, as a user would
        UpdateStartSettings(state, arrays, ToYc);
        if (checks[kCheckBitmap] == 1) {
            Require(state.HeldBitmap != nullptr, "mask mode without the held file");
            if (state.Range.Block().mask) {
                Require(state.Range.Block().right == size.width && state.Range.Block().bottom == size.height,
                        "mask words");
                Require(int64_t(size.width) * size.height <= state.Range.MaskCapacity(), "mask larger than its buffer");
                if (!largest) CompareWithThePlainDecode(state, size.width, size.height);
            }
            Require(names[kCheckBitmap] == state.BitmapCheckLabel, "check box 2 named after the file");
        } else {
            Require(state.HeldBitmap == nullptr && state.Range.Block().mask == nullptr,
                    "rectangle mode holds mask state");
            Require(std::strcmp(names[kCheckBitmap], start_texts::kCheckBitmap) == 0, "check box 2 named back");
        }
        ReadTheMask(state, ReadControlValues(tracks, checks));
        Require(native_system::LiveBlocks(kNativeTemporaryMemory) == (state.HeldBitmap ? 1u : 0u),
                "temporary memory kept");
    }

    checks[kCheckBitmap] = 0;
    UpdateStartSettings(state, arrays, ToYc);
    state.Range.ReleaseAll();
    Require(native_system::LiveBlocks(kNativeSharedMemory) == 0, "a buffer outlived mask mode");
    Require(native_system::LiveBlocks(kNativeTemporaryMemory) == 0, "the file's bytes outlived mask mode");
    native_system::ServeFile(kInputPath, nullptr, 0);
    return 0;
}
