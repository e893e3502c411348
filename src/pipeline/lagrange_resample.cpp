#include "pipeline/lagrange_resample.h"

#include "pipeline/pixel_array.h"

namespace spektrel {
namespace {

constexpr float kFirstGridWavelength = 360.0f;
constexpr float kGridStep = 10.0f;

// The interval j of the source abscissae that holds t; 0 below the first
// abscissa (extrapolate from the first four pixels), -1 at or above the last.
// A plain scan of all intervals: each abscissa that t has passed marks it as
// beyond the table until an interval that holds it is found.
int FindInterval(const float* sourceWavelength, float t) {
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

// Cubic Lagrange value at t through the four pixels around the interval, the
// window held inside pixels 0 to 127; the value of pixel 127 at and beyond
// the last abscissa.
float InterpolateAt(const float* sourceWavelength, const float* sourceValues, float t) {
    const int interval = FindInterval(sourceWavelength, t);
    if (interval == -1) return sourceValues[kPixelCount - 1];
    int firstNode = interval - 1;
    if (interval <= 1) firstNode = 0;
    if (interval >= kPixelCount - 2) firstNode = kPixelCount - 4;

    const float x0 = sourceWavelength[firstNode];
    const float x1 = sourceWavelength[firstNode + 1];
    const float x2 = sourceWavelength[firstNode + 2];
    const float x3 = sourceWavelength[firstNode + 3];
    const float y0 = sourceValues[firstNode];
    const float y1 = sourceValues[firstNode + 1];
    const float y2 = sourceValues[firstNode + 2];
    const float y3 = sourceValues[firstNode + 3];
    const float d0 = t - x0;
    const float d1 = t - x1;
    const float d2 = t - x2;
    const float d3 = t - x3;

    // The divisions run one after another, left to right: the rounding of
    // every term is fixed, so results reproduce bit for bit.
    const float term0 = ((d1 * d2) * d3) * y0 / (x0 - x1) / (x0 - x2) / (x0 - x3);
    const float term1 = ((d0 * d2) * d3) * y1 / (x1 - x0) / (x1 - x2) / (x1 - x3);
    const float term2 = ((d0 * d1) * d3) * y2 / (x2 - x0) / (x2 - x1) / (x2 - x3);
    const float term3 = ((d0 * d1) * d2) * y3 / (x3 - x0) / (x3 - x1) / (x3 - x2);
    return ((term0 + term1) + term2) + term3;
}

}  // namespace

// 4-point Lagrange resampling of one pixel array onto the pixel grid or the output grid.
int LagrangeResample(const float* sourceWavelength, float* out, const float* sourceValues,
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

// 128-point resampling through a private array, so a failure leaves the values intact.
int ResampleInPlace(const float* sourceWavelength, float* values, const float* grid) {
    float resampled[kPixelCount];
    if (!LagrangeResample(sourceWavelength, resampled, values, kPixelCount, grid)) return 0;
    return CopyPixels(values, resampled);
}

}  // namespace spektrel
