// Conversion of a dark-subtracted measurement signal into the domain of the
// calibration references: onto the nominal pixel wavelengths, free of drift,
// unmixed, offset-corrected and scaled by the pixel gain. The steps that
// work pixel by pixel serve both forms; the reference form of the whole
// conversion is in signal_conversion_reference.h.
#ifndef SPEKTREL_PIPELINE_SIGNAL_CONVERSION_H
#define SPEKTREL_PIPELINE_SIGNAL_CONVERSION_H

#include "pipeline/pixel_array.h"

namespace spektrel {

// The wavelength each pixel really sees: pixelWavelength[i] minus
// (wavelengthOffset + shift). 0 when out is missing.
// Reads through pipelineContext: instrument->pixelWavelength, calibration->wavelengthOffset.
int ShiftWavelengths(float* out, float shift);

// Divides each pixel by driftCoefficient[i] * (cond0 - driftReference) * driftScale + 1.
// A divisor of exactly 0 leaves its pixel alone; all pixels are processed
// and then 0 is returned.
// Reads through pipelineContext: instrument->driftReference, instrument->driftScale,
// calibration->driftCoefficient.
int DivideByDrift(float* values, float cond0);

// A mixed signal of condition 1 or 2 into the reference domain, into out:
// the condition's signal offset subtracted, times the pixel gain, times 1000.
// 0 when an array is missing.
// Reads through pipelineContext: calibration->signalOffset1 or signalOffset2,
// instrument->pixelGain.
int ToReferenceDomain(float* out, const float* mixed, int condition);

// The fast form of the conversion, the one the pipeline runs: converts the
// signals of conditions 1 and 2 (signals[0], signals[1], with cond0[0],
// cond0[1]) into converted[0] and converted[1], each with exactly the result
// of ConvertSignalReference (signal_conversion_reference.h); succeeded[c - 1]
// is what it would return for condition c. The two share the resampling and
// the reading of the interleave matrix.
// Reads through pipelineContext: instrument->pixelWavelength,
// instrument->interleaveMatrix, and what DivideByDrift and ToReferenceDomain read.
void ConvertSignalPair(float (*converted)[kPixelCount], const float (*signals)[kPixelCount],
                       const float* cond0, const float* shifted, int* succeeded);

}  // namespace spektrel

#endif
