#include <cstring>

#include "difference/density.h"
#include "spektrel.h"

// Red, green, blue and visual densities of a caller's 36-band spectrum,
// computed on a private copy.
extern "C" SPEKTREL_API ResultCode _SpectrumToDensity(const float* spectrum,
                                                      DensityResult* densities, int32_t status) {
    if (spectrum == nullptr) return CALCOLOR_ERR_ARGUMENT;
    // The computation works on its own copy: the caller's array is read once
    // and never written.
    float localSpectrum[SPEKTREL_SPECTRUM_BANDS];
    std::memcpy(localSpectrum, spectrum, sizeof localSpectrum);
    return spektrel::ComputeDensity(localSpectrum, densities, status);
}
