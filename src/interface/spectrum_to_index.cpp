#include <cstring>

#include "difference/indices.h"
#include "spektrel.h"

// Brightness or whiteness and tint of a caller's 36-band spectrum, computed
// on a private copy.
extern "C" SPEKTREL_API ResultCode _SpectrumToIndex(const float* spectrum, IndexRequest* request,
                                                    int32_t index) {
    if (spectrum == nullptr) return CALCOLOR_ERR_ARGUMENT;
    // The computation works on its own copy: the caller's array is read once
    // and never written.
    float localSpectrum[SPEKTREL_SPECTRUM_BANDS];
    std::memcpy(localSpectrum, spectrum, sizeof localSpectrum);
    return spektrel::ComputeIndex(localSpectrum, request, index);
}
