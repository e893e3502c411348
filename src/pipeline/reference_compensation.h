// Compensation of the calibration-time reference signals for the conditions
// in force during the measurement: the first reference is scaled by the
// condition factor, the second is moved by the same absolute change. The
// condition factor here is its fast form, all pixels side by side, with the
// results of ApplyConditionFactorReference (condition_factor_reference.h)
// bit for bit.
#ifndef SPEKTREL_PIPELINE_REFERENCE_COMPENSATION_H
#define SPEKTREL_PIPELINE_REFERENCE_COMPENSATION_H

#include "pipeline/pixel_array.h"
#include "spektrel.h"

namespace spektrel {

enum CompensationMode {
    COMPENSATE_FIRST_REFERENCE = 1,  // scale, and record the change in signalDelta/offsetDelta
    COMPENSATE_SECOND_REFERENCE = 2  // apply the recorded change
};

// Compensates one reference signal into out and, in the host's record, the
// condition-1 signal offset into compensatedFirst (mode 1) or
// compensatedSecond (mode 2). Returns 0 for a missing array or a failed
// condition factor.
int CompensateReference(float* out, const float* reference, const ConditionSet& referenceTime,
                        const ConditionSet& measurement, const ConditionSet& recorded,
                        int mode, const float (*linearCoefficients)[kPixelCount],
                        const float (*cubicCoefficients)[kPixelCount], const float* offsets,
                        float* compensatedFirst, float* compensatedSecond);

}  // namespace spektrel

#endif
