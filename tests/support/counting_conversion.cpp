/*
 * Tallies each call and its pixel count in one global, then hands the work to the host's
 * conversion.
 */
#include "tests/support/counting_conversion.h"

#include "testhost/emulator/colour_conversion.h"

ConversionCount gConversionCount;

int32_t HOST_CALL CountingRgbToYc(PixelYc* destination, const PixelRgb* source, int32_t count) {
    ++gConversionCount.calls;
    gConversionCount.pixels += count;
    return ConvertRgbArrayToYc(destination, source, count);
}
