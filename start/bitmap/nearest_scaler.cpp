#include "start/bitmap/nearest_scaler.h"

#include <algorithm>

void NearestSourceIndices(int32_t sourceCount, int32_t targetCount, int32_t* indices) {
    if (sourceCount <= 0 || targetCount <= 0) return;
    const float step = float(double(sourceCount) / double(targetCount));
    double sum = 0.0;
    for (int32_t i = 0; i < targetCount; ++i) {
        // Within the tracks' bounds the sum never reaches the source's size; the min keeps any size inside it.
        indices[i] = std::min(int32_t(sum), sourceCount - 1);
        sum += step;
    }
}
