#include "pipeline/ratio_to_reference.h"

#include "pipeline/pipeline_context.h"
#include "pipeline/signal_conversion.h"

namespace spektrel {
namespace {

constexpr int kSmoothingTaps = 11;
constexpr int kSmoothingHalfWidth = 5;
// Tap j weighs the pixel j - 5 places away. The zero taps are multiplied,
// not skipped: every output has the same eleven-term sum, and a non-finite
// ratio marks its whole window rather than three pixels.
constexpr float kSmoothingKernel[kSmoothingTaps] = {0.0f,  0.0f, 0.0f, 0.0f, 0.25f, 0.5f,
                                                    0.25f, 0.0f, 0.0f, 0.0f, 0.0f};
// Below this wavelength the sensor's ratio is not used.
constexpr float kShortestRatioWavelength = 360.0f;
constexpr float kNoRatio = SPEKTREL_NO_VALUE;

}  // namespace

// Light smoothing of a pixel ratio with clamped ends.
int SmoothRatio(const float* in, float* out) {
    if (in == nullptr || out == nullptr) return 0;
    for (int i = 0; i < kPixelCount; ++i) {
        float acc = 0.0f;
        for (int j = 0; j < kSmoothingTaps; ++j) {
            int k = i + j - kSmoothingHalfWidth;
            if (k < 0) k = 0;
            if (k > kPixelCount - 1) k = kPixelCount - 1;
            acc = in[k] * kSmoothingKernel[j] + acc;
        }
        out[i] = acc;
    }
    return 1;
}

// Pixel ratio of a signal to its reference, with the sensor's conventions for empty pixels.
int RatioToReference(float* out, const float* numerator, const float* denominator) {
    if (out == nullptr || numerator == nullptr || denominator == nullptr) return 0;
    const float* pixelWavelength = pipelineContext.instrument->pixelWavelength;
    float ratio[kPixelCount];
    // The choice is made without branches, so that all pixels go side by
    // side. A pixel without a denominator is divided by 1 instead, and the
    // quotient not used: no division by zero is ever carried out, so a host
    // that traps floating-point exceptions sees none that it would not have
    // seen pixel by pixel.
    for (int i = 0; i < kPixelCount; ++i) {
        const bool hasDenominator = denominator[i] != 0.0f;
        const float quotient = numerator[i] / (hasDenominator ? denominator[i] : 1.0f);
        const float withoutDenominator = numerator[i] == 0.0f ? 1.0f : kNoRatio;
        const float measured = hasDenominator ? quotient : withoutDenominator;
        ratio[i] = pixelWavelength[i] < kShortestRatioWavelength ? 0.0f : measured;
    }
    return SmoothRatio(ratio, out);
}

// Pre-radiance factors of both conditions in the pixel domain.
int ComputeRatios(float (*ratios)[kPixelCount], const float (*references)[kPixelCount],
                  const float (*signals)[kPixelCount], float shift) {
    if (references == nullptr || signals == nullptr) return 0;
    float shifted[kPixelCount];
    if (!ShiftWavelengths(shifted, shift)) return 0;
    // The condition sets are S0 (dark), S1, S2: condition c reads set c.
    const float cond0[2] = {pipelineContext.conditionSets[1].cond0,
                            pipelineContext.conditionSets[2].cond0};
    // Both conversions at once: each gives what ConvertSignalReference gives for its
    // condition, and neither depends on the other or on a ratio.
    float converted[2][kPixelCount];
    int convertedOk[2];
    ConvertSignalPair(converted, signals, cond0, shifted, convertedOk);
    int bothConverted = 1;
    for (int condition = 1; condition <= 2; ++condition) {
        const int slot = condition - 1;
        if (!convertedOk[slot]) {
            bothConverted = 0;
            continue;
        }
        float numerator[kPixelCount];
        if (!CopyPixels(numerator, converted[slot]) || ratios == nullptr ||
            !RatioToReference(ratios[slot], numerator, references[slot])) {
            bothConverted = 0;
        }
    }
    return bothConverted;
}

}  // namespace spektrel
