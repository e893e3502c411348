// The condition factor's per-pixel arithmetic, shared by its reference form
// (condition_factor_reference.h) and its fast form (reference_compensation.h),
// and of the synthetic instruments that run the model backwards:
// the terms that depend on the conditions alone, and each pixel's
// measurement and reference polynomials, so that both round alike.
#ifndef SPEKTREL_PIPELINE_CONDITION_FACTOR_H
#define SPEKTREL_PIPELINE_CONDITION_FACTOR_H

#include <cmath>

#include "pipeline/instrument_model.h"
#include "pipeline/pixel_array.h"
#include "spektrel.h"

namespace spektrel {

// The terms of the condition factor that depend on the conditions alone, and
// the coefficient rows K0..K3 and L0..L3.
struct ConditionTerms {
    const float* K0;
    const float* K1;
    const float* K2;
    const float* K3;
    const float* L0;
    const float* L1;
    const float* L2;
    const float* L3;
    float a1;
    float a2;
    float b2;
    float linearChange;
    float measurementExcess;
    float referenceCond0;
    float characterisedCond0;
    float b2Squared;
    float b2Cubed;
    float a2Squared;
    float a2Cubed;
};

// A power taken in double precision and rounded to single, so the polynomials
// reproduce bit for bit.
inline float PowerInSingle(float base, double exponent) {
    return static_cast<float>(std::pow(static_cast<double>(base), exponent));
}

// The condition terms of one factor, in single precision, from the conditions
// at reference time, at measurement and as recorded, and the coefficient rows
// (linear K0..K3, cubic L0..L3; both present).
// Differences from the working point, the linear change, the powers of cond2.
inline ConditionTerms FormConditionTerms(const ConditionSet& referenceTime,
                                  const ConditionSet& measurement, const ConditionSet& recorded,
                                  const float (*linearCoefficients)[kPixelCount],
                                  const float (*cubicCoefficients)[kPixelCount]) {
    ConditionTerms terms;
    terms.K0 = linearCoefficients[0];
    terms.K1 = linearCoefficients[1];
    terms.K2 = linearCoefficients[2];
    terms.K3 = linearCoefficients[3];
    terms.L0 = cubicCoefficients[0];
    terms.L1 = cubicCoefficients[1];
    terms.L2 = cubicCoefficients[2];
    terms.L3 = cubicCoefficients[3];
    terms.a1 = referenceTime.cond1 - kConditionOrigin;
    const float b1 = measurement.cond1 - kConditionOrigin;
    const float c1 = recorded.cond1 - kConditionOrigin;
    terms.a2 = referenceTime.cond2 - kConditionOrigin;
    terms.b2 = measurement.cond2 - kConditionOrigin;
    terms.linearChange = c1 - terms.a1;
    terms.measurementExcess = b1 - c1;
    terms.referenceCond0 = referenceTime.cond0;
    // K3[0] holds the cond0 at which the K3 row was characterised, not a pixel coefficient.
    terms.characterisedCond0 = terms.K3[0];
    terms.b2Squared = PowerInSingle(terms.b2, 2.0);
    terms.b2Cubed = PowerInSingle(terms.b2, 3.0);
    terms.a2Squared = PowerInSingle(terms.a2, 2.0);
    terms.a2Cubed = PowerInSingle(terms.a2, 3.0);
    return terms;
}


// The measurement and reference polynomials of pixel i, each in the order
// given for it.
inline void PixelPolynomials(const ConditionTerms& t, int i, float* measurementPolynomial,
                             float* referencePolynomial) {
    // Read for every pixel, so that the choice needs no branch.
    const float rowValue = t.K3[i];
    const float cond0Slope = i == 0 ? 0.0f : rowValue;
    float linear = ((t.referenceCond0 - t.characterisedCond0) * cond0Slope + 1.0f) * t.K0[i];
    linear = linear * t.linearChange;
    linear = linear + t.a1 * t.K0[i];
    linear = linear + t.K1[i];
    linear = linear * (t.measurementExcess * t.K2[i] + 1.0f);

    float now = t.b2Cubed * t.L0[i];
    now = now + t.b2Squared * t.L1[i];
    now = now + t.b2 * t.L2[i];
    now = now + t.L3[i];
    *measurementPolynomial = now + linear;

    float ref = t.a2Squared * t.L1[i] + t.a2Cubed * t.L0[i];
    ref = ref + t.a2 * t.L2[i];
    ref = ref + t.L3[i];
    *referencePolynomial = ref + (t.a1 * t.K0[i] + t.K1[i]);
}

}  // namespace spektrel

#endif
