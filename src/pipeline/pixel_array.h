// Sizes of the sensor's pixel arrays and the one copy every stage uses to
// take a private working copy of one.
#ifndef SPEKTREL_PIPELINE_PIXEL_ARRAY_H
#define SPEKTREL_PIPELINE_PIXEL_ARRAY_H

#include "spektrel.h"

namespace spektrel {

constexpr int kPixelCount = SPEKTREL_PIXELS;
constexpr int kOutputGridPoints = SPEKTREL_GRID_POINTS;
// One working block: the 128 pixels and the three condition values of a raw
// reading, without the reserved word that the host keeps after them.
constexpr int kBlockValues = kPixelCount + 3;

// Copies 128 pixel values; a missing array is a failed copy (0) and writes nothing.
inline int CopyPixels(float* destination, const float* source) {
    if (destination == nullptr || source == nullptr) return 0;
    for (int i = 0; i < kPixelCount; ++i) destination[i] = source[i];
    return 1;
}

}  // namespace spektrel

#endif
