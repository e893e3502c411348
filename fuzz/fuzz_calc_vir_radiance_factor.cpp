// _CalcVirRadianceFactor with any pre-radiance factors, any illuminant id and
// any registered user distribution: a missing record gives 126, an id
// outside the table 104, both leave the output untouched; a success has
// every value at -0.02 or above (or not a number); the input is only read.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "fuzz_input.h"
#include "guarded_record.h"
#include "harness.h"
#include "library_state.h"
#include "plausible_measurement.h"
#include "spektrel.h"

namespace {

using spektrel_fuzz::FuzzInput;
using spektrel_fuzz::GuardedRecord;

// The 36 output values as one record, so that they can be guarded.
struct RadianceFactorRecord {
    float values[SPEKTREL_SPECTRUM_BANDS];
};

// The ids of the built-in illuminant table.
bool InIlluminantTable(int32_t id) {
    return (id >= SPEKTREL_ILLUMINANT_A && id <= SPEKTREL_ILLUMINANT_USER) || id == SPEKTREL_ILLUMINANT_SPARE ||
           id == SPEKTREL_ILLUMINANT_A_UV_CUT || id == SPEKTREL_ILLUMINANT_A_UV_CUT_RECORD || id == SPEKTREL_ILLUMINANT_END;
}

}  // namespace

// Once per process, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    _LoadIlluminantTable();
    return 0;
}

// One input: decoded, passed to the export, checked against the invariants.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const spektrel_fuzz::MissingPointers missing(input.Byte(), 2);
    const uint8_t shape = input.Byte();

    // Every input installs its own user illuminant (an all-zero one is the
    // state at load), so that the outcome depends on this input alone.
    IlluminantSpd user;
    user.id = SPEKTREL_ILLUMINANT_USER;
    float daylightLike[SPEKTREL_ILLUMINANT_SAMPLES];
    for (int k = 0; k < SPEKTREL_ILLUMINANT_SAMPLES; ++k) daylightLike[k] = k < 12 ? 0.0f : 100.0f;
    if (shape & 1) {
        input.Array(user.power, SPEKTREL_ILLUMINANT_SAMPLES, daylightLike);
    } else {
        for (float& power : user.power) power = 0.0f;
    }
    // Registered again only when it differs from the one in place.
    static IlluminantSpd registered = {SPEKTREL_ILLUMINANT_USER, {}};
    if (std::memcmp(&registered, &user, sizeof user) != 0) {
        FUZZ_REQUIRE(_RegUserIlluminant(&user) == RESULT_OK);
        registered = user;
    }

    PreRadFactorResult plausible;
    spektrel_fuzz::MakePlausiblePreRadFactor(plausible);
    PreRadFactorResult measured;
    input.Array(measured.preRadFactor1, SPEKTREL_GRID_POINTS, plausible.preRadFactor1);
    if (shape & 2) {
        // Bit-identical measurements take their own way through the blend.
        for (int k = 0; k < SPEKTREL_GRID_POINTS; ++k) measured.preRadFactor2[k] = measured.preRadFactor1[k];
    } else {
        input.Array(measured.preRadFactor2, SPEKTREL_GRID_POINTS, plausible.preRadFactor2);
    }
    input.Array(measured.reference1, SPEKTREL_GRID_POINTS, plausible.reference1);
    input.Array(measured.reference2, SPEKTREL_GRID_POINTS, plausible.reference2);
    const int32_t illuminant = input.Selector({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                                               15, 22, 23, 160, 161, 240, 241, 255, 256, -1});
    RadianceFactorRecord before;
    for (float& value : before.values) value = input.Real();

    spektrel_fuzz::LibraryState beforeCall;
    spektrel_fuzz::TakeLibraryState(beforeCall);
    GuardedRecord<PreRadFactorResult> source(measured);
    GuardedRecord<RadianceFactorRecord> output(before);
    const bool noInput = missing[0];
    const bool noOutput = missing[1];

    const ResultCode code = _CalcVirRadianceFactor(noInput ? nullptr : source.get(),
                                                   noOutput ? nullptr : output.get()->values,
                                                   illuminant);

    FUZZ_REQUIRE(spektrel_fuzz::AllGuardsIntact(source, output));
    FUZZ_REQUIRE(spektrel_fuzz::LibraryStateUnchanged(beforeCall));
    FUZZ_REQUIRE(source.Holds(measured));
    if (noInput || noOutput) {
        FUZZ_REQUIRE(code == CALIB_ERR_FLUORESCENCE);
        FUZZ_REQUIRE(output.Holds(before));
        return 0;
    }
    if (!InIlluminantTable(illuminant)) {
        FUZZ_REQUIRE(code == CALIB_ERR_ILLUMINANT);
        FUZZ_REQUIRE(output.Holds(before));
        return 0;
    }
    FUZZ_REQUIRE(code == RESULT_OK);
    for (float value : output.get()->values) FUZZ_REQUIRE(std::isnan(value) || value >= -0.02f);

    // The same input gives the same bits; the references beyond 610 nm,
    // where the reference material does not fluoresce, take no part.
    PreRadFactorResult longWavelengthsChanged = measured;
    for (int k = 26; k < SPEKTREL_GRID_POINTS; ++k) {
        longWavelengthsChanged.reference1[k] = -longWavelengthsChanged.reference1[k] - 1.0f;
        longWavelengthsChanged.reference2[k] = 0.0f;
    }
    GuardedRecord<PreRadFactorResult> otherSource(longWavelengthsChanged);
    GuardedRecord<RadianceFactorRecord> again(before);
    FUZZ_REQUIRE(_CalcVirRadianceFactor(otherSource.get(), again.get()->values, illuminant) == code);
    FUZZ_REQUIRE(again.Holds(*output.get()));
    return 0;
}
