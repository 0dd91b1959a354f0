// The host's RGB to YCbCr conversion, counting its calls and the pixels they convert:
// what the mask build's tests and its benchmark judge the build by.
#pragma once

#include <cstdint>

#include "host/host_services.h"

struct ConversionCount {
    int64_t calls = 0;
    int64_t pixels = 0;
};

// Counted since the last reset; one program, one count.
extern ConversionCount gConversionCount;

// Converts as our host's ConvertRgbArrayToYc does and counts the call.
int32_t HOST_CALL CountingRgbToYc(PixelYc* destination, const PixelRgb* source, int32_t count);
