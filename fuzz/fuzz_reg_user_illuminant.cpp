// _RegUserIlluminant with any record: null gives 204 and an id other than 14
// gives 212, both without touching the user illuminant; id 14 installs the 97
// values exactly as given, and what the colour and radiance-factor exports
// then compute with illuminant 14 depends on those values alone, not on what
// was registered before. The caller's record is only read.
#include <cstdint>
#include <cstring>

#include "builtin_tables.h"
#include "fuzz_input.h"
#include "guarded_record.h"
#include "harness.h"
#include "plausible_measurement.h"
#include "spektrel.h"

namespace {

using spektrel_fuzz::FuzzInput;
using spektrel_fuzz::GuardedRecord;

// What the exports compute with illuminant 14: tristimulus values with both
// observers for two spectra, and a virtual radiance factor, which reads the
// distribution itself rather than the weighting tables.
struct UserIlluminantFingerprint {
    ColorRequest colors[4];
    ResultCode colorCodes[4];
    float radianceFactor[SPEKTREL_SPECTRUM_BANDS];
    ResultCode radianceCode;
};

// The fingerprint of the user illuminant now installed.
UserIlluminantFingerprint TakeFingerprint() {
    UserIlluminantFingerprint fingerprint;
    std::memset(&fingerprint, 0, sizeof fingerprint);
    float white[SPEKTREL_SPECTRUM_BANDS];
    float ramp[SPEKTREL_SPECTRUM_BANDS];
    for (float& value : white) value = 1.0f;
    spektrel_fuzz::PlausibleReflectance(ramp, SPEKTREL_SPECTRUM_BANDS);
    for (int c = 0; c < 4; ++c) {
        ColorRequest& request = fingerprint.colors[c];
        request.colorSpace = COLOR_XYZ;
        request.observer = c % 2;
        request.illuminant = SPEKTREL_ILLUMINANT_USER;
        fingerprint.colorCodes[c] = _SpectrumToColor(c < 2 ? white : ramp, &request);
    }
    PreRadFactorResult measured;
    spektrel_fuzz::MakePlausiblePreRadFactor(measured);
    fingerprint.radianceCode =
        _CalcVirRadianceFactor(&measured, fingerprint.radianceFactor, SPEKTREL_ILLUMINANT_USER);
    return fingerprint;
}

// Whether two fingerprints agree to the bit.
bool SameFingerprint(const UserIlluminantFingerprint& a, const UserIlluminantFingerprint& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether the user record of the illuminant table holds exactly these 97 values.
bool InstalledPowerIs(const float* power) {
    return std::memcmp(spektrel::illuminantTable[SPEKTREL_ILLUMINANT_USER].power, power,
                       sizeof(float) * SPEKTREL_ILLUMINANT_SAMPLES) == 0;
}

}  // namespace

// Once per process, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    _LoadIlluminantTable();
    spektrel_fuzz::TakeStateAtLoad();
    return 0;
}

// One input: decoded, passed to the export, checked against the invariants.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const spektrel_fuzz::MissingPointers missing(input.Byte(), 1);
    IlluminantSpd offered;
    offered.id = input.Selector({14, 14, 14, 13, 15, 0, 23, 255, -1});
    float smooth[SPEKTREL_ILLUMINANT_SAMPLES];
    for (int k = 0; k < SPEKTREL_ILLUMINANT_SAMPLES; ++k) {
        smooth[k] = 20.0f + 100.0f * static_cast<float>(k) / 96.0f;
    }
    input.Array(offered.power, SPEKTREL_ILLUMINANT_SAMPLES, smooth);

    IlluminantSpd installedBefore = spektrel::illuminantTable[SPEKTREL_ILLUMINANT_USER];
    spektrel_fuzz::LibraryState stateBefore;
    spektrel_fuzz::TakeLibraryState(stateBefore);
    const UserIlluminantFingerprint before = TakeFingerprint();
    GuardedRecord<IlluminantSpd> record(offered);
    const bool noRecord = missing[0];

    const ResultCode code = _RegUserIlluminant(noRecord ? nullptr : record.get());

    FUZZ_REQUIRE(record.GuardsIntact());
    FUZZ_REQUIRE(record.Holds(offered));
    // Registration writes the user illuminant and nothing else of the library.
    FUZZ_REQUIRE(spektrel_fuzz::BuiltInStateUnchanged(spektrel_fuzz::StateAtLoad()));
    if (noRecord || offered.id != SPEKTREL_ILLUMINANT_USER) {
        FUZZ_REQUIRE(code == (noRecord ? CALCOLOR_ERR_ARGUMENT : CALCOLOR_ERR_UNSUPPORTED));
        FUZZ_REQUIRE(InstalledPowerIs(installedBefore.power));
        FUZZ_REQUIRE(spektrel_fuzz::LibraryStateUnchanged(stateBefore));
        FUZZ_REQUIRE(SameFingerprint(TakeFingerprint(), before));
        return 0;
    }
    // The build cannot fail on the fixed 5 nm and 1 nm grids.
    FUZZ_REQUIRE(code == RESULT_OK);
    FUZZ_REQUIRE(InstalledPowerIs(offered.power));
    FUZZ_REQUIRE(spektrel::illuminantTable[SPEKTREL_ILLUMINANT_USER].id == SPEKTREL_ILLUMINANT_USER);
    const UserIlluminantFingerprint installed = TakeFingerprint();

    // Another distribution in between, then the same one again.
    IlluminantSpd between;
    between.id = SPEKTREL_ILLUMINANT_USER;
    for (int k = 0; k < SPEKTREL_ILLUMINANT_SAMPLES; ++k) between.power[k] = smooth[96 - k];
    FUZZ_REQUIRE(_RegUserIlluminant(&between) == RESULT_OK);
    FUZZ_REQUIRE(_RegUserIlluminant(record.get()) == RESULT_OK);
    FUZZ_REQUIRE(SameFingerprint(TakeFingerprint(), installed));
    return 0;
}
