#include "difference/density.h"

#include <cmath>
#include <cstdint>

#include "density_responses.h"

namespace spektrel {

// Reflection density (ISO 5-4) through one response normalised to 100.
ResultCode ResponseDensity(const float* spectrum, const float* response, float* density) {
    float weightedSum = 0.0f;
    for (int band = 0; band < kDensityBandCount; ++band) {
        weightedSum += response[band] * spectrum[band];
    }
    // No light through the filter has no finite density; written so that a
    // sum that is not a number takes this branch too.
    if (!(weightedSum > 0.0f)) {
        *density = SPEKTREL_NO_VALUE;
        return CALCOLOR_ERR_DENSITY;
    }
    // The responses sum to 100, so 2 - log10 puts the perfect diffuser at 0.
    const float logarithm = static_cast<float>(std::log10(static_cast<double>(weightedSum)));
    *density = 2.0f - logarithm;
    return RESULT_OK;
}

// Visual, blue, green and red densities of one status (ISO 5-3 responses).
ResultCode ComputeDensity(const float* spectrum, DensityResult* densities, int32_t status) {
    if (spectrum == nullptr || densities == nullptr) return CALCOLOR_ERR_ARGUMENT;
    // Compared as unsigned, so negative statuses are out of range too.
    if (static_cast<uint32_t>(status) >= static_cast<uint32_t>(kDensityStatusCount)) {
        return CALCOLOR_ERR_ARGUMENT;
    }
    const float(*responses)[kDensityBandCount] = statusDensityResponses[status];
    // Every channel is measured even when another had no light: the host
    // still gets the densities that exist.
    const ResultCode visualCode = ResponseDensity(spectrum, visualDensityResponse, &densities->visual);
    const ResultCode blueCode =
        ResponseDensity(spectrum, responses[kDensityBlueChannel], &densities->blue);
    const ResultCode greenCode =
        ResponseDensity(spectrum, responses[kDensityGreenChannel], &densities->green);
    const ResultCode redCode = ResponseDensity(spectrum, responses[kDensityRedChannel], &densities->red);
    if (visualCode != RESULT_OK || blueCode != RESULT_OK || greenCode != RESULT_OK ||
        redCode != RESULT_OK) {
        return CALCOLOR_ERR_DENSITY;
    }
    return RESULT_OK;
}

}  // namespace spektrel
