#include "colorimetry/color_request.h"
#include "spektrel.h"

// Colour values of a caller's 36-band spectrum, computed on a private copy.
extern "C" SPEKTREL_API ResultCode _SpectrumToColor(const float* spectrum, ColorRequest* request) {
    if (spectrum == nullptr || request == nullptr) return CALCOLOR_ERR_ARGUMENT;
    // The computation works on its own copy: the caller's array is read once
    // and never written.
    float localSpectrum[SPEKTREL_SPECTRUM_BANDS];
    for (int band = 0; band < SPEKTREL_SPECTRUM_BANDS; ++band) localSpectrum[band] = spectrum[band];
    return spektrel::ComputeColor(localSpectrum, request);
}
