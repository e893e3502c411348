// Conversion of a dark-subtracted measurement signal into the domain of the
// calibration references: onto the nominal pixel wavelengths, free of drift,
// unmixed, offset-corrected and scaled by the pixel gain.
#ifndef SPEKTREL_PIPELINE_SIGNAL_CONVERSION_H
#define SPEKTREL_PIPELINE_SIGNAL_CONVERSION_H

#include "pipeline/pixel_array.h"

namespace spektrel {

// The wavelength each pixel really sees: pixelWavelength[i] minus
// (wavelengthOffset + shift), from the current records. 0 when out is missing.
int ShiftWavelengths(float* out, float shift);

// Divides each pixel by driftCoefficient[i] * (cond0 - driftReference) * driftScale + 1.
// A divisor of exactly 0 leaves its pixel alone; all pixels are processed
// and then 0 is returned.
int DivideByDrift(float* values, float cond0);

// Mixes the pixels through the instrument's interleave matrix: even output
// pixels from even input pixels, odd from odd. 0 when values is missing.
int ApplyInterleaveMatrix(float* values);

// Converts the signal of condition 1 or 2 (seen at the shifted wavelengths)
// into out. 0 for a missing array, a failed resampling or a zero drift divisor.
int ConvertSignal(float* out, const float* signal, float cond0, const float* shifted,
                  int condition);

// Converts the signals of conditions 1 and 2 (signals[0], signals[1], with
// cond0[0], cond0[1]) into converted[0] and converted[1], each with exactly
// the result of ConvertSignal; succeeded[c - 1] is what ConvertSignal would
// return for condition c. The two share the resampling and the reading of the
// interleave matrix.
void ConvertSignalPair(float (*converted)[kPixelCount], const float (*signals)[kPixelCount],
                       const float* cond0, const float* shifted, int* succeeded);

}  // namespace spektrel

#endif
