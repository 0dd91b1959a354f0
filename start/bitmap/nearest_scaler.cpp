#include "start/bitmap/nearest_scaler.h"

#include <algorithm>
#include <cstddef>

void ScaleNearest(const PixelYc* image, int32_t imageWidth, int32_t imageRows, PixelYc* mask, int32_t width,
                  int32_t height) {
    if (width <= 0 || height <= 0 || imageWidth <= 0 || imageRows <= 0) return;
    const float stepX = float(double(imageWidth) / double(width));
    const float stepY = float(double(imageRows) / double(height));
    double sumY = 0.0;
    for (int32_t y = 0; y < height; ++y) {
        // Within the tracks' bounds the sums never reach the image's size; the min keeps any size inside it.
        const int32_t r = std::min(int32_t(sumY), imageRows - 1);
        const PixelYc* source = image + size_t(r) * size_t(imageWidth);
        PixelYc* out = mask + size_t(y) * size_t(width);
        double sumX = 0.0;
        for (int32_t x = 0; x < width; ++x) {
            out[x] = source[std::min(int32_t(sumX), imageWidth - 1)];
            sumX += stepX;
        }
        sumY += stepY;
    }
}

void NearestSourceIndices(int32_t sourceCount, int32_t targetCount, int32_t* indices) {
    if (sourceCount <= 0 || targetCount <= 0) return;
    const float step = float(double(sourceCount) / double(targetCount));
    double sum = 0.0;
    for (int32_t i = 0; i < targetCount; ++i) {
        indices[i] = std::min(int32_t(sum), sourceCount - 1);
        sum += step;
    }
}
