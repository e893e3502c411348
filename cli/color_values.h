// Colour values of spectra through _SpectrumToColor, with the colour spaces
// the command line offers and their field names.
#ifndef SPEKTREL_CLI_COLOR_VALUES_H
#define SPEKTREL_CLI_COLOR_VALUES_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "spektrel.h"

namespace spektrel::cli {

struct ColorSpaceChoice {
    const char* option;               // --space / --source value
    const char* title;                // for people: "CIELAB"
    int32_t colorSpace;               // ColorSpace selector
    std::array<const char*, 3> keys;  // CGATS field names
    std::array<const char*, 3> headings;
    std::array<int, 3> decimals;
};

// lab, lch, xyz, yxy or hunter (reflectance); UsageError otherwise.
const ColorSpaceChoice& ReflectanceSpaceByName(const std::string& name);
// xyz, yxy or cct (light source, illuminant 240); UsageError otherwise.
const ColorSpaceChoice& SourceSpaceByName(const std::string& name);

// The three values of a colour request, or the library's refusal.
struct ColorResult {
    ResultCode code = RESULT_OK;
    std::array<float, 3> values{};
};

// One _SpectrumToColor call on a 36-band spectrum.
ColorResult SpectrumColor(const std::vector<float>& spectrum, int32_t colorSpace, int32_t observer,
                          int32_t illuminant);

}  // namespace spektrel::cli

#endif
