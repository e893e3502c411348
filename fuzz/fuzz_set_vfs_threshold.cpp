// _SetVfsThreshold with any value, NaN and infinities included: no
// computation of the library reads the threshold, so every export gives the
// same bits after it as with the value at load.
#include <cstdint>
#include <cstring>

#include "fuzz_input.h"
#include "guarded_record.h"
#include "library_state.h"
#include "plausible_measurement.h"
#include "spektrel.h"

namespace {

using spektrel_fuzz::FuzzInput;

// Set before the first run and again after the second, so that no input leaves its own threshold
// behind for the next.
constexpr float kThresholdAtLoad = 0.006f;

// Filled once at start-up and only copied from afterwards, so both runs begin with the same raw
// signals.
spektrel_fuzz::Measurement plausibleMeasurement;
spektrel_fuzz::LibraryState stateAfterSetUp;

// Everything the other exports return for one spectrum.
struct Results {
    ColorRequest colors[7];
    DensityResult densities[5];
    IndexRequest indices[2];
    DeltaEResult differences[5];
    float radianceFactors[4][SPEKTREL_SPECTRUM_BANDS];
    CalibrationData calibration;
    PreRadFactorResult preRadFactor;
    // One slot for each call, in call order, 24 in all; a call added to ComputeEverything needs
    // its slot here.
    ResultCode codes[7 + 5 + 2 + 5 + 4 + 1];
};

// Calls every other export with this spectrum, colour and factors.
void ComputeEverything(const float* spectrum, const LabColor& reference,
                       const DeltaEFactors& factors, Results& results) {
    // The caller's records are static and compared as raw bytes, so leftovers of the last input,
    // padding and fields a failed call leaves alone must all start at zero.
    std::memset(&results, 0, sizeof results);
    int next = 0;
    // The Lab request has to stay first, because colors[0] becomes the sample of the colour
    // differences below.
    const int32_t colorSelections[7][3] = {
        {COLOR_LAB, 1, SPEKTREL_ILLUMINANT_D65},  {COLOR_LCH, 0, SPEKTREL_ILLUMINANT_D50},
        {COLOR_HUNTER_LAB, 0, SPEKTREL_ILLUMINANT_C}, {COLOR_YXY, 1, SPEKTREL_ILLUMINANT_A},
        {COLOR_CCT, 0, SPEKTREL_ILLUMINANT_LIGHT_SOURCE}, {COLOR_CCT, 1, SPEKTREL_ILLUMINANT_LIGHT_SOURCE_ALT},
        {COLOR_XYZ, 1, SPEKTREL_ILLUMINANT_USER},
    };
    for (int c = 0; c < 7; ++c) {
        ColorRequest& request = results.colors[c];
        request.colorSpace = colorSelections[c][0];
        request.observer = colorSelections[c][1];
        request.illuminant = colorSelections[c][2];
        results.codes[next++] = _SpectrumToColor(spectrum, &request);
    }
    for (int status = 0; status < 5; ++status) {
        results.codes[next++] = _SpectrumToDensity(spectrum, &results.densities[status], status);
    }
    // Whiteness takes observer and illuminant from the request and can succeed only for some
    // illuminants, D65 among them. The brightness request needs no such input and stays zeroed.
    results.indices[1].observerOrBrightness.observer = OBSERVER_10_DEGREE;
    results.indices[1].illuminant = SPEKTREL_ILLUMINANT_D65;
    results.codes[next++] = _SpectrumToIndex(spectrum, &results.indices[0], INDEX_BRIGHTNESS);
    results.codes[next++] = _SpectrumToIndex(spectrum, &results.indices[1], INDEX_WHITENESS_TINT);
    const LabColor sample = {results.colors[0].value1, results.colors[0].value2,
                             results.colors[0].value3};
    for (int formula = 0; formula < 5; ++formula) {
        results.codes[next++] =
            _CalcDeltaE(&results.differences[formula], &sample, &reference, formula, &factors);
    }

    // The spectrum as the sample's two measured radiance factors.
    PreRadFactorResult measured;
    // Supplies the references and the first two grid points, which the loop below leaves as they
    // are because band i goes to point i + 2.
    spektrel_fuzz::MakePlausiblePreRadFactor(measured);
    for (int i = 0; i < SPEKTREL_SPECTRUM_BANDS; ++i) {
        measured.preRadFactor1[i + 2] = spectrum[i];
        // The second factor is slightly lower, so the two differ: a band of 0.5 gives 0.5 and
        // 0.485.
        measured.preRadFactor2[i + 2] = spectrum[i] * 0.97f;
    }
    const int32_t illuminants[4] = {SPEKTREL_ILLUMINANT_D65, SPEKTREL_ILLUMINANT_USER, SPEKTREL_ILLUMINANT_A_UV_CUT,
                                    SPEKTREL_ILLUMINANT_SPARE};
    for (int v = 0; v < 4; ++v) {
        results.codes[next++] =
            _CalcVirRadianceFactor(&measured, results.radianceFactors[v], illuminants[v]);
    }

    // The spectrum as the sample seen by the sensor.
    static spektrel_fuzz::Measurement measurement;
    // A fresh copy each time, since the loop scales the pixels in place: without it, a band of 0.5
    // would have scaled its pixels by 0.25 after the second run.
    measurement = plausibleMeasurement;
    for (int i = 0; i < SPEKTREL_PIXELS; ++i) {
        measurement.raw.signal1.pixels[i] *= spectrum[i % SPEKTREL_SPECTRUM_BANDS];
        // Both signals repeat the spectrum along the pixels, this one starting seven bands later,
        // so that their shapes differ.
        measurement.raw.signal2.pixels[i] *= spectrum[(i + 7) % SPEKTREL_SPECTRUM_BANDS];
    }
    results.codes[next++] = _CalcPreRadFactor(&measurement.raw, &measurement.instrument,
                                              &measurement.calibration, &results.preRadFactor);
    // Copied after the call, so that anything it writes to the calibration is compared too.
    results.calibration = measurement.calibration;
}

}  // namespace

// Once per process, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    _LoadIlluminantTable();
    IlluminantSpd user;
    user.id = SPEKTREL_ILLUMINANT_USER;
    for (int k = 0; k < SPEKTREL_ILLUMINANT_SAMPLES; ++k) user.power[k] = 50.0f + k;
    _RegUserIlluminant(&user);
    spektrel_fuzz::MakePlausibleMeasurement(plausibleMeasurement);
    // Must follow the table load and the registration, or the state check would compare against a
    // table without the user illuminant.
    spektrel_fuzz::TakeLibraryState(stateAfterSetUp);
    return 0;
}

// One input: decoded, passed to the export, checked against the invariants.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const float threshold = input.Real();
    float spectrum[SPEKTREL_SPECTRUM_BANDS];
    spektrel_fuzz::DecodeReflectance(input, spectrum);
    // Braced initialisers are evaluated left to right, so the same bytes always decode to the same
    // values.
    const LabColor reference = {input.Real(), input.Real(), input.Real()};
    const DeltaEFactors factors = {input.Real(), input.Real(), input.Real()};

    static Results atLoad;
    static Results afterThreshold;
    _SetVfsThreshold(kThresholdAtLoad);
    ComputeEverything(spectrum, reference, factors, atLoad);
    _SetVfsThreshold(threshold);
    ComputeEverything(spectrum, reference, factors, afterThreshold);
    _SetVfsThreshold(kThresholdAtLoad);
    // Compares bits, not numbers: a NaN matches an identical NaN, while 0.0 and -0.0 count as
    // different.
    FUZZ_REQUIRE(std::memcmp(&atLoad, &afterThreshold, sizeof atLoad) == 0);
    // The snapshot holds the illuminant table, user weights and registry but not the threshold
    // itself.
    FUZZ_REQUIRE(spektrel_fuzz::LibraryStateUnchanged(stateAfterSetUp));
    return 0;
}
