#include "pipeline/lagrange_resample_reference.h"

#include "pipeline/lagrange_point.h"
#include "pipeline/pixel_array.h"

namespace spektrel {
namespace {

constexpr float kFirstGridWavelength = 360.0f;
constexpr float kGridStep = 10.0f;

// The resampled value at t, the point searched and interpolated on its own.
float InterpolateAt(const float* sourceWavelength, const float* sourceValues, float t) {
    const int interval = ScanForInterval(sourceWavelength, t);
    if (interval == -1) return sourceValues[kPixelCount - 1];
    const int first = FirstNodeOfInterval(interval);
    const float* x = sourceWavelength + first;
    const float* y = sourceValues + first;
    return LagrangeCubic(x[0], x[1], x[2], x[3], y[0], y[1], y[2], y[3], t);
}

}  // namespace

// The first interval that holds t, or -1 once t has passed an abscissa without one.
int ScanForInterval(const float* sourceWavelength, float t) {
    int interval = 0;
    for (int j = 0; j < kPixelCount - 1; ++j) {
        if (sourceWavelength[j] <= t && t < sourceWavelength[j + 1]) {
            interval = j;
            break;
        }
        if (t > sourceWavelength[j]) interval = -1;
    }
    return interval;
}

// Point after point onto the pixel grid or the output grid.
int LagrangeResampleReference(const float* sourceWavelength, float* out, const float* sourceValues,
                              int32_t pointCount, const float* grid) {
    if (sourceWavelength == nullptr || out == nullptr || sourceValues == nullptr) return 0;
    if (pointCount == kPixelCount) {
        if (grid == nullptr) return 0;
        for (int i = 0; i < kPixelCount; ++i) {
            out[i] = InterpolateAt(sourceWavelength, sourceValues, grid[i]);
        }
        return 1;
    }
    if (pointCount != kOutputGridPoints) return 0;
    // The grid wavelength is accumulated, not multiplied out; with 10 nm steps
    // from 360 both give the same exact values.
    float t = kFirstGridWavelength;
    for (int i = 0; i < kOutputGridPoints; ++i) {
        out[i] = InterpolateAt(sourceWavelength, sourceValues, t);
        t = t + kGridStep;
    }
    return 1;
}

}  // namespace spektrel
