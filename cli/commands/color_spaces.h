// The colour spaces the command line offers, with their selectors, field
// names, headings and decimals.
#ifndef SPEKTREL_CLI_COLOR_SPACES_H
#define SPEKTREL_CLI_COLOR_SPACES_H

#include <array>
#include <cstdint>
#include <string>

#include "spektrel.h"

namespace spektrel::cli {

struct ColorSpaceChoice {
    const char* option;               // --space / --source value, the description's name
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

}  // namespace spektrel::cli

#endif
