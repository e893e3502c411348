// Conversion of a dark-subtracted measurement signal into the domain of the
// calibration references: onto the nominal pixel wavelengths, free of drift,
// unmixed, offset-corrected and scaled by the pixel gain.
#ifndef SPEKTREL_PIPELINE_SIGNAL_CONVERSION_H
#define SPEKTREL_PIPELINE_SIGNAL_CONVERSION_H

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

}  // namespace spektrel

#endif
