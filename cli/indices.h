// Brightness, whiteness and tint, and status densities of spectra through
// _SpectrumToIndex and _SpectrumToDensity.
#ifndef SPEKTREL_CLI_INDICES_H
#define SPEKTREL_CLI_INDICES_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "spektrel.h"

namespace spektrel::cli {

struct BrightnessResult {
    ResultCode code = RESULT_OK;
    float brightness = 0.0f;  // ISO 2470 R457, percent
};
// _SpectrumToIndex with index type 0.
BrightnessResult SpectrumBrightness(const std::vector<float>& spectrum);

struct WhitenessResult {
    ResultCode code = RESULT_OK;
    float whiteness = 0.0f;  // CIE W
    float tint = 0.0f;       // CIE T
};
// _SpectrumToIndex with index type 1 (illuminant C, D50 or D65).
WhitenessResult SpectrumWhiteness(const std::vector<float>& spectrum, int32_t observer, int32_t illuminant);

struct DensityValues {
    ResultCode code = RESULT_OK;
    DensityResult densities{};
};
// _SpectrumToDensity of one status (0 to 4).
DensityValues SpectrumDensity(const std::vector<float>& spectrum, int32_t status);

// The channels of a result that hold no density ("red, visual").
std::string ChannelsWithoutDensity(const DensityResult& densities);

// The four densities in field order red, green, blue, visual.
std::array<float, 4> DensityChannels(const DensityResult& densities);

// Whether the whiteness index is defined for an illuminant (C, D50, D65).
bool WhitenessAccepts(int32_t illuminant);

}  // namespace spektrel::cli

#endif
