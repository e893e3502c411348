// _SpectrumToDensity with any spectrum and status: a bad argument leaves the
// result untouched, 207 comes exactly with at least one channel at "no
// value", a success has none, and the spectrum is only read.
#include <cstdint>

#include "fuzz_input.h"
#include "guarded_record.h"
#include "harness.h"
#include "spektrel.h"

namespace {

using spektrel_fuzz::FuzzInput;
using spektrel_fuzz::GuardedRecord;
using spektrel_fuzz::SpectrumRecord;

// How many of the four channels hold the "no value" marker.
int ChannelsWithoutValue(const DensityResult& densities) {
    return (densities.red == SPEKTREL_NO_VALUE) + (densities.green == SPEKTREL_NO_VALUE) +
           (densities.blue == SPEKTREL_NO_VALUE) + (densities.visual == SPEKTREL_NO_VALUE);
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
    const int32_t status = input.Selector({0, 1, 2, 3, 4, 5, -1});
    DensityResult original;
    original.red = input.Real();
    original.green = input.Real();
    original.blue = input.Real();
    original.visual = input.Real();

    GuardedRecord<SpectrumRecord> spectrum(spectrumValues);
    GuardedRecord<DensityResult> densities(original);
    const bool noSpectrum = missing[0];
    const bool noDensities = missing[1];

    const ResultCode code = _SpectrumToDensity(noSpectrum ? nullptr : spectrum.get()->values,
                                               noDensities ? nullptr : densities.get(), status);

    FUZZ_REQUIRE(spektrel_fuzz::AllGuardsIntact(spectrum, densities));
    FUZZ_REQUIRE(spektrel_fuzz::LibraryStateUnchanged(spektrel_fuzz::StateAtLoad()));
    FUZZ_REQUIRE(spectrum.Holds(spectrumValues));
    if (noSpectrum || noDensities || static_cast<uint32_t>(status) > DENSITY_STATUS_4) {
        FUZZ_REQUIRE(code == CALCOLOR_ERR_ARGUMENT);
        FUZZ_REQUIRE(densities.Holds(original));
        return 0;
    }
    FUZZ_REQUIRE(code == RESULT_OK || code == CALCOLOR_ERR_DENSITY);
    // A density of 2 - log10 of a positive single-precision sum never comes
    // near the marker, so the marker means exactly "no light in this channel".
    if (code == RESULT_OK) {
        FUZZ_REQUIRE(ChannelsWithoutValue(*densities.get()) == 0);
    } else {
        FUZZ_REQUIRE(ChannelsWithoutValue(*densities.get()) > 0);
    }

    FUZZ_REQUIRE(spektrel_fuzz::RepeatGivesSameBits(
        original, *densities.get(), code, [&](DensityResult* again) {
            return _SpectrumToDensity(spectrum.get()->values, again, status);
        }));
    return 0;
}
