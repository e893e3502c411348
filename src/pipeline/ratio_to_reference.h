// The pre-radiance factor in the pixel domain: each converted measurement
// signal over its compensated reference, lightly smoothed.
#ifndef SPEKTREL_PIPELINE_RATIO_TO_REFERENCE_H
#define SPEKTREL_PIPELINE_RATIO_TO_REFERENCE_H

#include "pipeline/pixel_array.h"

namespace spektrel {

// Smooths with the 3-tap kernel 0.25, 0.5, 0.25 inside an 11-tap window,
// indices clamped at the sensor's ends. 0 when an array is missing.
// Argument order: input before output, unlike the other steps of the pipeline.
int SmoothRatio(const float* in, float* out);

// numerator / denominator per pixel, 0 below 360 nm, 1 for 0/0 and the
// largest finite float for x/0, then smoothed into out. 0 when an array is missing.
// Reads through pipelineContext: instrument->pixelWavelength.
int RatioToReference(float* out, const float* numerator, const float* denominator);

// Ratio of the converted signal to the compensated reference for both
// conditions (both run even if the first fails); 0 when either failed.
// Reads through pipelineContext: conditionSets[1].cond0 and conditionSets[2].cond0,
// and what ShiftWavelengths and ConvertSignalPair read.
int ComputeRatios(float (*ratios)[kPixelCount], const float (*references)[kPixelCount],
                  const float (*signals)[kPixelCount], float shift);

}  // namespace spektrel

#endif
