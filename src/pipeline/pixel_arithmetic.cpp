#include "pipeline/pixel_arithmetic.h"

#include "pipeline/pixel_array.h"

namespace spektrel {

// Difference of two readings, pixel by pixel (b minus a).
int SubtractSignals(const float* a, const float* b, float* out) {
    if (a == nullptr || b == nullptr || out == nullptr) return 0;
    for (int i = 0; i < kPixelCount; ++i) out[i] = b[i] - a[i];
    return 1;
}

// Removes the dark reading from a measurement signal in place.
int SubtractDark(float* x, const float* dark) {
    float difference[kPixelCount];
    if (!SubtractSignals(dark, x, difference)) return 0;
    return CopyPixels(x, difference);
}

// Removes a per-pixel offset in place.
int SubtractPerPixel(float* x, const float* y) {
    if (x == nullptr || y == nullptr) return 0;
    for (int i = 0; i < kPixelCount; ++i) x[i] = x[i] - y[i];
    return 1;
}

// Applies a per-pixel gain in place.
int MultiplyPerPixel(float* x, const float* y) {
    if (x == nullptr || y == nullptr) return 0;
    for (int i = 0; i < kPixelCount; ++i) x[i] = x[i] * y[i];
    return 1;
}

}  // namespace spektrel
