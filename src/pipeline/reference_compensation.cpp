#include "pipeline/reference_compensation.h"

#include <cmath>

#include "pipeline/pipeline_context.h"

namespace spektrel {
namespace {

// The condition values cond1 and cond2 are recorded around this working point.
constexpr float kConditionOrigin = 11000.0f;

// A power taken in double precision and rounded to single, so the polynomials
// reproduce bit for bit.
float PowerInSingle(float base, double exponent) {
    return static_cast<float>(std::pow(static_cast<double>(base), exponent));
}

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

// The condition terms of one factor (tables present), in single precision.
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

// The condition factor in its literal form, pixel after pixel: the reference
// of the form below, and its stand-in for NaN results.
int ApplyConditionFactorLiterally(float* values, const ConditionTerms& terms) {
    for (int i = 0; i < kPixelCount; ++i) {
        float measurementPolynomial;
        float referencePolynomial;
        PixelPolynomials(terms, i, &measurementPolynomial, &referencePolynomial);
        if (measurementPolynomial <= 0.0f) return 0;
        if (referencePolynomial <= 0.0f) return 0;
        values[i] = (measurementPolynomial * values[i]) / referencePolynomial;
    }
    return 1;
}

// The measurement and reference polynomials of the condition factor for
// every pixel, and the first pixel at which either is not above 0.
struct ConditionPolynomials {
    ConditionTerms terms;
    float measurement[kPixelCount];
    float reference[kPixelCount];
    int firstFailing;
};

// The polynomials of the condition factor (tables present).
void FormConditionPolynomials(const ConditionSet& referenceTime, const ConditionSet& measurement,
                              const ConditionSet& recorded,
                              const float (*linearCoefficients)[kPixelCount],
                              const float (*cubicCoefficients)[kPixelCount],
                              ConditionPolynomials* polynomials) {
    polynomials->terms = FormConditionTerms(referenceTime, measurement, recorded,
                                            linearCoefficients, cubicCoefficients);
    // The pixels are independent, so their polynomials are formed side by side.
    for (int i = 0; i < kPixelCount; ++i) {
        PixelPolynomials(polynomials->terms, i, &polynomials->measurement[i],
                         &polynomials->reference[i]);
    }
    // The factor stops at the first pixel whose measurement or reference
    // polynomial is not above 0 (a NaN does not stop it); the pixels before
    // it are scaled, it and those after it keep their values.
    int firstFailing = kPixelCount;
    for (int i = kPixelCount - 1; i >= 0; --i) {
        if (polynomials->measurement[i] <= 0.0f || polynomials->reference[i] <= 0.0f) {
            firstFailing = i;
        }
    }
    polynomials->firstFailing = firstFailing;
}

// The condition factor applied with its polynomials: the pixels before the
// first failing one scaled, it and those after it left alone; 1 when no pixel
// failed.
int ApplyConditionPolynomials(float* values, const ConditionPolynomials& polynomials) {
    const float* measurementPolynomial = polynomials.measurement;
    const float* referencePolynomial = polynomials.reference;
    const int firstFailing = polynomials.firstFailing;
    // Only the pixels the factor reaches are divided, as pixel by pixel.
    float scaled[kPixelCount];
    for (int i = 0; i < firstFailing; ++i) {
        scaled[i] = (measurementPolynomial[i] * values[i]) / referencePolynomial[i];
    }
    bool anyNaN = false;
    for (int i = 0; i < firstFailing; ++i) anyNaN = anyNaN || scaled[i] != scaled[i];
    // Which of two NaNs an operation passes on depends on how the compiler
    // lays out the arithmetic: NaN results are formed again in the literal
    // form, whose NaNs they have always carried.
    if (anyNaN) {
        return ApplyConditionFactorLiterally(values, polynomials.terms);
    }
    for (int i = 0; i < firstFailing; ++i) values[i] = scaled[i];
    return firstFailing == kPixelCount ? 1 : 0;
}

// Mode 1: scale the private copy of the reference and the condition-1 offset,
// and remember by how much each changed.
int CompensateFirstReference(float* out, const float* reference, float* buffer,
                             const ConditionSet& referenceTime, const ConditionSet& measurement,
                             const ConditionSet& recorded,
                             const float (*linearCoefficients)[kPixelCount],
                             const float (*cubicCoefficients)[kPixelCount],
                             const float* offsets, float* compensatedFirst) {
    // Both applications of the factor use the same polynomials: they are formed once.
    ConditionPolynomials polynomials;
    FormConditionPolynomials(referenceTime, measurement, recorded, linearCoefficients,
                             cubicCoefficients, &polynomials);
    const int factorApplied = ApplyConditionPolynomials(buffer, polynomials);
    // The reference and its delta are delivered even when the factor stopped
    // part-way; the driver discards the whole run on failure.
    CopyPixels(out, buffer);
    for (int i = 0; i < kPixelCount; ++i) signalDelta[i] = buffer[i] - reference[i];

    CopyPixels(compensatedFirst, offsets);
    // Same polynomials as for the reference: this fails exactly when that did,
    // and offsetDelta then keeps what the last good run left in it.
    if (!ApplyConditionPolynomials(compensatedFirst, polynomials)) {
        return 0;
    }
    for (int i = 0; i < kPixelCount; ++i) offsetDelta[i] = compensatedFirst[i] - offsets[i];
    return factorApplied;
}

// Mode 2: the second reference gets the absolute change made to the first,
// and its offset is the condition-1 offset moved by the recorded offset change.
int CompensateSecondReference(float* out, const float* buffer, const float* offsets,
                              float* compensatedSecond) {
    for (int i = 0; i < kPixelCount; ++i) out[i] = signalDelta[i] + buffer[i];
    for (int i = 0; i < kPixelCount; ++i) compensatedSecond[i] = offsets[i] + offsetDelta[i];
    return 1;
}

}  // namespace

// Ratio of the measurement-condition to the reference-condition polynomial, applied per pixel.
int ApplyConditionFactor(float* values, const ConditionSet& referenceTime,
                         const ConditionSet& measurement, const ConditionSet& recorded,
                         const float (*linearCoefficients)[kPixelCount],
                         const float (*cubicCoefficients)[kPixelCount]) {
    if (values == nullptr || linearCoefficients == nullptr || cubicCoefficients == nullptr) {
        return 0;
    }
    ConditionPolynomials polynomials;
    FormConditionPolynomials(referenceTime, measurement, recorded, linearCoefficients,
                             cubicCoefficients, &polynomials);
    return ApplyConditionPolynomials(values, polynomials);
}

// Condition compensation of one reference signal, mode 1 or mode 2.
int CompensateReference(float* out, const float* reference, const ConditionSet& referenceTime,
                        const ConditionSet& measurement, const ConditionSet& recorded,
                        int mode, const float (*linearCoefficients)[kPixelCount],
                        const float (*cubicCoefficients)[kPixelCount], const float* offsets,
                        float* compensatedFirst, float* compensatedSecond) {
    // Every array the mode needs is checked first, so that a missing one
    // fails the stage before anything is written.
    if (out == nullptr || offsets == nullptr) return 0;
    const bool firstMode = mode == COMPENSATE_FIRST_REFERENCE;
    if (!firstMode && mode != COMPENSATE_SECOND_REFERENCE) return 0;
    if (firstMode && (compensatedFirst == nullptr || linearCoefficients == nullptr ||
                      cubicCoefficients == nullptr)) {
        return 0;
    }
    if (!firstMode && compensatedSecond == nullptr) return 0;
    float buffer[kPixelCount];
    if (!CopyPixels(buffer, reference)) return 0;

    if (firstMode) {
        return CompensateFirstReference(out, reference, buffer, referenceTime, measurement,
                                        recorded, linearCoefficients, cubicCoefficients, offsets,
                                        compensatedFirst);
    }
    return CompensateSecondReference(out, buffer, offsets, compensatedSecond);
}

}  // namespace spektrel
