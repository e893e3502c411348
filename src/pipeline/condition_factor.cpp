#include "pipeline/condition_factor.h"

#include <cmath>

namespace spektrel {
namespace {

// The condition values cond1 and cond2 are recorded around this working point.
constexpr float kConditionOrigin = 11000.0f;

// A power taken in double precision and rounded to single, so the polynomials
// reproduce bit for bit.
float PowerInSingle(float base, double exponent) {
    return static_cast<float>(std::pow(static_cast<double>(base), exponent));
}

}  // namespace

// Differences from the working point, the linear change, the powers of cond2.
ConditionTerms FormConditionTerms(const ConditionSet& referenceTime,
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

}  // namespace spektrel
