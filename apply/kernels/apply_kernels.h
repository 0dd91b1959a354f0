// The apply library's row kernels, as its state keeps them: chosen at InitFilter for
// this CPU, the plain ones until then.
#pragma once

#include "apply/kernels/blend_row.h"
#include "apply/kernels/restore_row.h"
#include "simd/kernel_level.h"

struct ApplyKernels {
    RestoreKernels restore;
    BlendKernels blend;
};

// The kernels of the given level, or of the highest below it that this CPU runs.
ApplyKernels SelectApplyKernels(KernelLevel level);
