#include "start/kernels/mask_preview.h"

MaskPreviewRowFn SelectMaskPreviewRow() { return MaskPreviewRowPlain; }
