#include "pipeline/reference_compensation.h"

#include "pipeline/condition_factor.h"
#include "pipeline/condition_factor_reference.h"
#include "pipeline/pipeline_context.h"

namespace spektrel {
namespace {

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
    // lays out the arithmetic: NaN results are formed again in the reference
    // form, whose NaNs the committed output table
    // (tests/interface/output_table.expected) pins.
    if (anyNaN) {
        return ApplyConditionTermsReference(values, polynomials.terms);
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
    // part-way; the pipeline then stops with CALIB_ERR_REFERENCE_COMPENSATION,
    // and neither reaches the output record.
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
