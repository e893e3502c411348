// _SpectrumToDensity with any spectrum and status: a bad argument leaves the
// result untouched, 207 comes exactly with at least one channel at "no
// value", a success has none, and the spectrum is only read.
#include <cstdint>

#include "fuzz_input.h"
#include "guarded_record.h"
#include "library_state.h"
#include "spektrel.h"

namespace {

using spektrel_fuzz::FuzzInput;
using spektrel_fuzz::GuardedRecord;
using spektrel_fuzz::SpectrumRecord;

// No computation writes the library's tables or registry.
spektrel_fuzz::LibraryState stateAtLoad;

// How many of the four channels hold the "no value" marker.
int ChannelsWithoutValue(const DensityResult& densities) {
    return (densities.red == SPEKTREL_NO_VALUE) + (densities.green == SPEKTREL_NO_VALUE) +
           (densities.blue == SPEKTREL_NO_VALUE) + (densities.visual == SPEKTREL_NO_VALUE);
}

}  // namespace

// Once per process, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spektrel_fuzz::TakeLibraryState(stateAtLoad);
    return 0;
}

// One input: decoded, passed to the export, checked against the invariants.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t missing = input.Byte();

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
    const bool noSpectrum = missing == 0xF1 || missing == 0xF3;
    const bool noDensities = missing == 0xF2 || missing == 0xF3;

    const ResultCode code = _SpectrumToDensity(noSpectrum ? nullptr : spectrum.get()->values,
                                               noDensities ? nullptr : densities.get(), status);

    FUZZ_REQUIRE(spectrum.GuardsIntact() && densities.GuardsIntact());
    FUZZ_REQUIRE(spektrel_fuzz::LibraryStateUnchanged(stateAtLoad));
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

    GuardedRecord<DensityResult> again(original);
    FUZZ_REQUIRE(_SpectrumToDensity(spectrum.get()->values, again.get(), status) == code);
    FUZZ_REQUIRE(again.Holds(*densities.get()));
    return 0;
}
