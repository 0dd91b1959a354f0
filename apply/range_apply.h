// The apply filter's work on one frame: put saved pixels back inside or outside
// the rectangle, or mix them in by the mask.
#pragma once

#include <cstdint>

#include "apply/kernels/apply_kernels.h"
#include "pair/range_state.h"

struct ApplyFrame {
    PixelYc* pixels;  // rows of stride pixels
    int32_t width, height, stride;
};

enum class ApplyCase { InsideRestore, OutsideRestore, WhiteKeptBlend, WhiteRestoredBlend };

ApplyCase ChooseApplyCase(const RangeStateBlock& range);

// Reads the SnapshotBuffer only inside its maxWidth x maxHeight pixels and
// writes no frame pixel at or past width or height.
void ApplyRange(const RangeStateBlock& range, const ApplyFrame& frame, const ApplyKernels& kernels);
