// _SpectrumToColor with any spectrum and any request: the code follows from
// the selectors alone, a failure leaves the request as it was, a success
// writes the three values and nothing else, and the spectrum is only read.
#include <cmath>
#include <cstdint>

#include "fuzz_input.h"
#include "guarded_record.h"
#include "harness.h"
#include "spektrel.h"

namespace {

using spektrel_fuzz::FuzzInput;
using spektrel_fuzz::GuardedRecord;
using spektrel_fuzz::SpectrumRecord;

// Whether the reflectance path has a weighting table for this id.
bool HasWeightTable(int32_t illuminant) {
    return (illuminant >= SPEKTREL_ILLUMINANT_A && illuminant <= SPEKTREL_ILLUMINANT_USER) ||
           illuminant == SPEKTREL_ILLUMINANT_A_UV_CUT;
}

// Whether the id selects the light-source path.
bool IsLightSource(int32_t illuminant) {
    return illuminant == SPEKTREL_ILLUMINANT_LIGHT_SOURCE || illuminant == SPEKTREL_ILLUMINANT_LIGHT_SOURCE_ALT;
}

// Whether the code is one that these selectors can give (the spectrum
// decides only between a result and 208 where a conversion may fail).
bool CodeFitsRequest(ResultCode code, const ColorRequest& request) {
    const int32_t space = request.colorSpace;
    if (IsLightSource(request.illuminant)) {
        if (space == COLOR_XYZ || space == COLOR_CCT) return code == RESULT_OK;
        if (space == COLOR_YXY) return code == RESULT_OK || code == CALCOLOR_ERR_CONVERSION;
        return code == CALCOLOR_ERR_ARGUMENT;
    }
    if (!HasWeightTable(request.illuminant)) return code == CALCOLOR_ERR_CALCULATION;
    if (space == COLOR_LAB || space == COLOR_LCH || space == COLOR_XYZ) return code == RESULT_OK;
    if (space == COLOR_YXY || space == COLOR_HUNTER_LAB) {
        return code == RESULT_OK || code == CALCOLOR_ERR_CONVERSION;
    }
    if (space == 5) return code == CALCOLOR_ERR_UNSUPPORTED;
    return code == CALCOLOR_ERR_ARGUMENT;
}

// What a successful request promises about its values.
void CheckValues(const ColorRequest& request) {
    const float first = request.value1;
    const float second = request.value2;
    const float third = request.value3;
    if (IsLightSource(request.illuminant)) {
        if (request.colorSpace == COLOR_CCT) {
            // Temperature and distance are given together or not at all.
            const bool noTemperature = second == SPEKTREL_NO_VALUE;
            const bool noDistance = third == SPEKTREL_NO_VALUE;
            FUZZ_REQUIRE(noTemperature == noDistance);
            if (!noTemperature) {
                FUZZ_REQUIRE(second >= 2300.0f && second <= 20000.0f);
                FUZZ_REQUIRE(third > -0.1f && third < 0.1f);
            }
        }
        return;
    }
    switch (request.colorSpace) {
        case COLOR_XYZ:
            // Sums below TINY are reported as black, never as negative.
            FUZZ_REQUIRE(!(first < 0.0f) && !(second < 0.0f) && !(third < 0.0f));
            break;
        case COLOR_LCH:
            FUZZ_REQUIRE(!(second < 0.0f));
            FUZZ_REQUIRE(std::isnan(third) || (third >= 0.0f && third <= 360.0f));
            break;
        default:
            break;
    }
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
    const spektrel_fuzz::MissingPointers missing(input.Byte(), 2);

    SpectrumRecord spectrumValues;
    spektrel_fuzz::DecodeReflectance(input, spectrumValues.values);

    ColorRequest original;
    original.colorSpace = input.Selector({0, 1, 2, 3, 4, 5, 6, 7, -1});
    original.observer = input.Selector({0, 1, 2, -1});
    original.illuminant = input.Selector({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                          23, 160, 161, 240, 241, 255, -1});
    original.value1 = input.Real();
    original.value2 = input.Real();
    original.value3 = input.Real();

    GuardedRecord<SpectrumRecord> spectrum(spectrumValues);
    GuardedRecord<ColorRequest> request(original);
    const bool noSpectrum = missing[0];
    const bool noRequest = missing[1];

    const ResultCode code = _SpectrumToColor(noSpectrum ? nullptr : spectrum.get()->values,
                                             noRequest ? nullptr : request.get());

    FUZZ_REQUIRE(spektrel_fuzz::AllGuardsIntact(spectrum, request));
    FUZZ_REQUIRE(spektrel_fuzz::LibraryStateUnchanged(spektrel_fuzz::StateAtLoad()));
    FUZZ_REQUIRE(spectrum.Holds(spectrumValues));
    if (noSpectrum || noRequest) {
        FUZZ_REQUIRE(code == CALCOLOR_ERR_ARGUMENT);
        FUZZ_REQUIRE(request.Holds(original));
        return 0;
    }
    FUZZ_REQUIRE(CodeFitsRequest(code, original));
    if (code != RESULT_OK) {
        FUZZ_REQUIRE(request.Holds(original));
        return 0;
    }
    // The selectors are the caller's: only the three values are written.
    FUZZ_REQUIRE(request.HoldsRange(original, 0, offsetof(ColorRequest, value1)));
    CheckValues(*request.get());

    FUZZ_REQUIRE(spektrel_fuzz::RepeatGivesSameBits(
        original, *request.get(), code, [&](ColorRequest* again) {
            return _SpectrumToColor(spectrum.get()->values, again);
        }));
    return 0;
}
