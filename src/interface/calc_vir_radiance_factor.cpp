#include "fluorescence/virtual_radiance_factor.h"
#include "spektrel.h"

namespace {

// Lowest radiance factor handed to the host: where a sample is dark the blend
// may extrapolate below zero, and such values are held just under zero.
constexpr float kRadianceFactorFloor = -0.02f;

}  // namespace

// Virtual radiance factor under a tabulated illuminant, raised to the floor
// after a successful computation (a not-a-number stays as it is).
extern "C" SPEKTREL_API ResultCode _CalcVirRadianceFactor(const PreRadFactorResult* input,
                                                          float* radianceFactor,
                                                          int32_t illuminant) {
    const ResultCode code = spektrel::ComputeVirtualRadianceFactor(input, radianceFactor, illuminant);
    if (code != RESULT_OK) return code;
    for (int i = 0; i < SPEKTREL_SPECTRUM_BANDS; ++i) {
        if (radianceFactor[i] < kRadianceFactorFloor) radianceFactor[i] = kRadianceFactorFloor;
    }
    return RESULT_OK;
}
