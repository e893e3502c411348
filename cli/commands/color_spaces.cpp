/*
 * Keeps two constant lists of colour spaces, one for reflectance and one for light sources, and
 * finds an entry by its option name, ignoring case. Both public functions go through ByName and
 * return a reference into a list, so callers may keep its address and compare addresses to spot
 * repeats.
 */
#include "color_spaces.h"

#include "common/errors.h"
#include "common/text.h"

namespace spektrel::cli {
namespace {

// Field names follow CGATS.17 where it has them (LAB_*, XYZ_*, XYY_*).
const ColorSpaceChoice kReflectanceSpaces[] = {
    {"lab", "CIELAB", COLOR_LAB, {"LAB_L", "LAB_A", "LAB_B"}, {"L*", "a*", "b*"}, {2, 2, 2}},
    {"lch", "CIELCh", COLOR_LCH, {"LAB_L", "LAB_C", "LAB_H"}, {"L*", "C*", "h"}, {2, 2, 1}},
    {"xyz", "XYZ", COLOR_XYZ, {"XYZ_X", "XYZ_Y", "XYZ_Z"}, {"X", "Y", "Z"}, {3, 3, 3}},
    {"yxy", "Yxy", COLOR_YXY, {"XYY_X", "XYY_Y", "XYY_CAPY"}, {"x", "y", "Y"}, {4, 4, 3}},
    {"hunter",
     "Hunter Lab",
     COLOR_HUNTER_LAB,
     {"HUNTER_L", "HUNTER_A", "HUNTER_B"},
     {"Hunter L", "Hunter a", "Hunter b"},
     {2, 2, 2}},
};

// The values in each entry follow the order value1, value2, value3 of the library's result. cct
// repeats the XYZ_Y field of xyz with equal heading and decimals, so "xyz,cct" shares that column.
const ColorSpaceChoice kSourceSpaces[] = {
    {"xyz", "XYZ", COLOR_XYZ, {"XYZ_X", "XYZ_Y", "XYZ_Z"}, {"X", "Y", "Z"}, {3, 3, 3}},
    {"yxy", "Yxy", COLOR_YXY, {"XYY_X", "XYY_Y", "XYY_CAPY"}, {"x", "y", "Y"}, {4, 4, 3}},
    {"cct",
     "correlated colour temperature",
     COLOR_CCT,
     {"XYZ_Y", "CCT", "CCT_DUV"},
     {"Y", "CCT (K)", "Duv"},
     {3, 0, 4}},
};

// Looks a name up in one of the lists.
template <std::size_t N>
const ColorSpaceChoice& ByName(const ColorSpaceChoice (&choices)[N], const std::string& name,
                               const char* option) {
    // Collects the names passed over; it is complete only when nothing matched, and then lists the
    // choices in table order, such as "xyz, yxy, cct".
    std::string known;
    for (const ColorSpaceChoice& choice : choices) {
        if (EqualsIgnoreCase(name, choice.option)) return choice;
        known += known.empty() ? choice.option : std::string(", ") + choice.option;
    }
    throw UsageError(std::string(option) + ": unknown value " + Quoted(name) + "; use one of " + known);
}

}  // namespace

// Reflectance colour spaces by option value.
const ColorSpaceChoice& ReflectanceSpaceByName(const std::string& name) {
    // The option's name goes along only for the error message.
    return ByName(kReflectanceSpaces, name, "--space");
}

// Light-source colour spaces by option value.
const ColorSpaceChoice& SourceSpaceByName(const std::string& name) {
    return ByName(kSourceSpaces, name, "--source");
}

}  // namespace spektrel::cli
