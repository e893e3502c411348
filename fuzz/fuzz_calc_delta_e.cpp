// _CalcDeltaE with any colours, formula and factors: the plain components
// are the single-precision differences whatever happens after them, the
// total is written only on success, CIE76 is the Euclidean distance to the
// bit, and the caller's colours and factors are only read.
#include <cmath>
#include <cstdint>

#include "fuzz_input.h"
#include "guarded_record.h"
#include "harness.h"
#include "spektrel.h"

namespace {

using spektrel_fuzz::FuzzInput;
using spektrel_fuzz::GuardedRecord;
using spektrel_fuzz::SameBits;

// One CIELAB colour from three reals.
LabColor DecodeColor(FuzzInput& input) {
    LabColor color;
    color.L = input.Real();
    color.a = input.Real();
    color.b = input.Real();
    return color;
}

// The same bits, or both not a number: the components are one subtraction
// in double precision rounded to single.
bool SameResult(float actual, float expected) {
    return SameBits(actual, expected) || (std::isnan(actual) && std::isnan(expected));
}

// A plain component as the library must give it: sample minus reference.
float Difference(float sample, float reference) {
    return static_cast<float>(static_cast<double>(sample) - static_cast<double>(reference));
}

}  // namespace

// Once per process, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spektrel_fuzz::TakeStateAtLoad();
    return 0;
}

// One input: decoded, passed to the export, checked against the invariants.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const spektrel_fuzz::MissingPointers missing(input.Byte(), 4);
    const LabColor sampleColor = DecodeColor(input);
    const LabColor referenceColor = DecodeColor(input);
    const int32_t formula = input.Selector({0, 1, 2, 3, 4, 5, -1});
    DeltaEFactors factorValues;
    factorValues.kL = input.Real();
    factorValues.kC = input.Real();
    factorValues.kH = input.Real();
    DeltaEResult original;
    original.dE = input.Real();
    original.dL = input.Real();
    original.da = input.Real();
    original.db = input.Real();

    GuardedRecord<LabColor> sample(sampleColor);
    GuardedRecord<LabColor> reference(referenceColor);
    GuardedRecord<DeltaEFactors> factors(factorValues);
    GuardedRecord<DeltaEResult> result(original);
    const bool noResult = missing[0];
    const bool noSample = missing[1];
    const bool noReference = missing[2];
    const bool noFactors = missing[3];

    const ResultCode code =
        _CalcDeltaE(noResult ? nullptr : result.get(), noSample ? nullptr : sample.get(),
                    noReference ? nullptr : reference.get(), formula,
                    noFactors ? nullptr : factors.get());

    FUZZ_REQUIRE(spektrel_fuzz::AllGuardsIntact(sample, reference, factors, result));
    FUZZ_REQUIRE(spektrel_fuzz::LibraryStateUnchanged(spektrel_fuzz::StateAtLoad()));
    FUZZ_REQUIRE(sample.Holds(sampleColor) && reference.Holds(referenceColor) &&
                 factors.Holds(factorValues));
    if (noResult || noSample || noReference) {
        FUZZ_REQUIRE(code == CALCOLOR_ERR_ARGUMENT);
        FUZZ_REQUIRE(result.Holds(original));
        return 0;
    }

    // The components are written before anything is judged.
    const DeltaEResult& written = *result.get();
    FUZZ_REQUIRE(SameResult(written.dL, Difference(sampleColor.L, referenceColor.L)));
    FUZZ_REQUIRE(SameResult(written.da, Difference(sampleColor.a, referenceColor.a)));
    FUZZ_REQUIRE(SameResult(written.db, Difference(sampleColor.b, referenceColor.b)));

    const bool parametric =
        formula == DELTA_E_CMC || formula == DELTA_E_CIE94 || formula == DELTA_E_CIEDE2000;
    if (static_cast<uint32_t>(formula) > DELTA_E_CIE76_ALT || (parametric && noFactors)) {
        FUZZ_REQUIRE(code == CALCOLOR_ERR_ARGUMENT);
    } else if (formula == DELTA_E_CMC) {
        // Only the CMC weighting functions can refuse a colour.
        FUZZ_REQUIRE(code == RESULT_OK || code == CALCOLOR_ERR_CALCULATION);
    } else {
        FUZZ_REQUIRE(code == RESULT_OK);
    }
    if (code != RESULT_OK) {
        FUZZ_REQUIRE(SameBits(written.dE, original.dE));
    } else if (formula == DELTA_E_CIE76 || formula == DELTA_E_CIE76_ALT) {
        const double dL = static_cast<double>(sampleColor.L) - referenceColor.L;
        const double da = static_cast<double>(sampleColor.a) - referenceColor.a;
        const double db = static_cast<double>(sampleColor.b) - referenceColor.b;
        const float euclidean = static_cast<float>(std::sqrt(dL * dL + da * da + db * db));
        FUZZ_REQUIRE(SameResult(written.dE, euclidean));
    } else {
        // A distance is never negative (it may be not a number).
        FUZZ_REQUIRE(!(written.dE < 0.0f));
    }

    FUZZ_REQUIRE(spektrel_fuzz::RepeatGivesSameBits(
        original, written, code, [&](DeltaEResult* again) {
            return _CalcDeltaE(again, sample.get(), reference.get(), formula,
                               noFactors ? nullptr : factors.get());
        }));
    return 0;
}
