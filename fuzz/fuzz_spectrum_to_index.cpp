// _SpectrumToIndex with any spectrum, request and index type: brightness
// always succeeds and writes the first word only, whiteness and tint succeed
// only inside their range of validity and write the last two words only, any
// failure leaves the request untouched, and the spectrum is only read.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_input.h"
#include "guarded_record.h"
#include "harness.h"
#include "spektrel.h"

namespace {

using spektrel_fuzz::FuzzInput;
using spektrel_fuzz::GuardedRecord;
using spektrel_fuzz::SpectrumRecord;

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
    float plausible[SPEKTREL_SPECTRUM_BANDS];
    // A bluish white, near where whiteness is defined.
    for (int i = 0; i < SPEKTREL_SPECTRUM_BANDS; ++i) plausible[i] = i < 6 ? 0.95f : 0.9f;
    input.Array(spectrumValues.values, SPEKTREL_SPECTRUM_BANDS, plausible);
    const int32_t index = input.Selector({0, 1, 2, 3, -1});

    IndexRequest original;
    // The first word is the observer for whiteness, any leftover for brightness.
    const int32_t observer = input.Selector({0, 1, 2, -1});
    std::memcpy(&original.observerOrBrightness, &observer, sizeof observer);
    original.illuminant = input.Selector({1, 2, 3, 0, 4, 14, 160, 240, -1});
    original.whiteness = input.Real();
    original.tint = input.Real();

    GuardedRecord<SpectrumRecord> spectrum(spectrumValues);
    GuardedRecord<IndexRequest> request(original);
    const bool noSpectrum = missing[0];
    const bool noRequest = missing[1];

    const ResultCode code = _SpectrumToIndex(noSpectrum ? nullptr : spectrum.get()->values,
                                             noRequest ? nullptr : request.get(), index);

    FUZZ_REQUIRE(spektrel_fuzz::AllGuardsIntact(spectrum, request));
    FUZZ_REQUIRE(spektrel_fuzz::LibraryStateUnchanged(spektrel_fuzz::StateAtLoad()));
    FUZZ_REQUIRE(spectrum.Holds(spectrumValues));
    if (noSpectrum || noRequest || static_cast<uint32_t>(index) > INDEX_BRIGHTNESS_ALT) {
        FUZZ_REQUIRE(code == CALCOLOR_ERR_ARGUMENT);
        FUZZ_REQUIRE(request.Holds(original));
        return 0;
    }
    if (index == INDEX_BRIGHTNESS || index == INDEX_BRIGHTNESS_ALT) {
        FUZZ_REQUIRE(code == RESULT_OK);
        FUZZ_REQUIRE(request.HoldsRange(original, offsetof(IndexRequest, illuminant),
                                        sizeof(IndexRequest) - offsetof(IndexRequest, illuminant)));
    } else {
        FUZZ_REQUIRE(code == RESULT_OK || code == CALCOLOR_ERR_INDEX);
        const bool daylight = original.illuminant >= SPEKTREL_ILLUMINANT_C && original.illuminant <= SPEKTREL_ILLUMINANT_D65;
        if (!daylight) FUZZ_REQUIRE(code == CALCOLOR_ERR_INDEX);
        if (code != RESULT_OK) {
            FUZZ_REQUIRE(request.Holds(original));
            return 0;
        }
        FUZZ_REQUIRE(request.HoldsRange(original, 0, offsetof(IndexRequest, whiteness)));
        // Given only inside the range where the formulas hold.
        const IndexRequest& result = *request.get();
        FUZZ_REQUIRE(result.whiteness >= 40.0f && std::fabs(result.tint) <= 3.0f);
    }

    FUZZ_REQUIRE(spektrel_fuzz::RepeatGivesSameBits(
        original, *request.get(), code, [&](IndexRequest* again) {
            return _SpectrumToIndex(spectrum.get()->values, again, index);
        }));
    return 0;
}
