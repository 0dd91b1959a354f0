#include "apply/kernels/blend_row.h"
#include "apply/kernels/restore_row.h"

RestoreRowFn SelectRestoreRow() { return RestoreRowPlain; }
BlendKernels SelectBlendKernels() { return BlendKernels{BlendWhiteKeptRowPlain, BlendWhiteRestoredRowPlain}; }
