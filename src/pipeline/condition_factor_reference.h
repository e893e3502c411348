// The condition factor in its reference form: pixel after pixel, stopping at
// the first pixel whose polynomial is not above 0. The fast form (in
// reference_compensation.cpp, reached through CompensateReference) is held to
// it bit for bit by the tests, and hands its NaN results over to it.
#ifndef SPEKTREL_PIPELINE_CONDITION_FACTOR_REFERENCE_H
#define SPEKTREL_PIPELINE_CONDITION_FACTOR_REFERENCE_H

#include "pipeline/condition_factor.h"
#include "pipeline/pixel_array.h"
#include "spektrel.h"

namespace spektrel {

// Multiplies each pixel by the measurement-condition polynomial over the
// reference-condition polynomial (linear rows K0..K3, cubic rows L0..L3).
// Returns 0 for a missing array, or at the first pixel where either
// polynomial is not above 0 (the pixels before it already scaled; a NaN
// polynomial does not stop it).
int ApplyConditionFactorReference(float* values, const ConditionSet& referenceTime,
                                  const ConditionSet& measurement, const ConditionSet& recorded,
                                  const float (*linearCoefficients)[kPixelCount],
                                  const float (*cubicCoefficients)[kPixelCount]);

// ApplyConditionFactorReference with the condition terms already formed.
int ApplyConditionTermsReference(float* values, const ConditionTerms& terms);

}  // namespace spektrel

#endif
