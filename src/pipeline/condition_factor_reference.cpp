/*
 * Scales a pixel array in place by the ratio of two polynomials, with the terms formed once from
 * the condition sets before the pixel loop or supplied by the caller.
 */
#include "pipeline/condition_factor_reference.h"

namespace spektrel {

// Pixel after pixel: both polynomials, the check, the scaling.
int ApplyConditionTermsReference(float* values, const ConditionTerms& terms) {
    for (int i = 0; i < kPixelCount; ++i) {
        float measurementPolynomial;
        float referencePolynomial;
        PixelPolynomials(terms, i, &measurementPolynomial, &referencePolynomial);
        // Rewriting this as !(x > 0) would also stop at NaN, which now passes into the pixel.
        if (measurementPolynomial <= 0.0f) return 0;
        if (referencePolynomial <= 0.0f) return 0;
        // Multiplying before dividing fixes the rounding: 1.2 * 200 / 1.5 gives about 160.
        values[i] = (measurementPolynomial * values[i]) / referencePolynomial;
    }
    return 1;
}

// The terms formed, then applied pixel after pixel.
int ApplyConditionFactorReference(float* values, const ConditionSet& referenceTime,
                                  const ConditionSet& measurement, const ConditionSet& recorded,
                                  const float (*linearCoefficients)[kPixelCount],
                                  const float (*cubicCoefficients)[kPixelCount]) {
    // Checked here because the loop dereferences values without a test of its own.
    if (values == nullptr || linearCoefficients == nullptr || cubicCoefficients == nullptr) {
        return 0;
    }
    return ApplyConditionTermsReference(
        values, FormConditionTerms(referenceTime, measurement, recorded, linearCoefficients,
                                   cubicCoefficients));
}

}  // namespace spektrel
