#include "color_values.h"

#include "errors.h"
#include "text.h"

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

const ColorSpaceChoice kSourceSpaces[] = {
    {"xyz", "XYZ", COLOR_XYZ, {"XYZ_X", "XYZ_Y", "XYZ_Z"}, {"X", "Y", "Z"}, {3, 3, 3}},
    {"yxy", "Yxy", COLOR_YXY, {"XYY_X", "XYY_Y", "XYY_CAPY"}, {"x", "y", "Y (2°)"}, {4, 4, 3}},
    {"cct",
     "correlated colour temperature",
     COLOR_CCT,
     {"XYZ_Y", "CCT", "CCT_DUV"},
     {"Y (2°)", "CCT (K)", "Duv"},
     {3, 0, 4}},
};

// Looks a name up in one of the lists.
template <std::size_t N>
const ColorSpaceChoice& ByName(const ColorSpaceChoice (&choices)[N], const std::string& name,
                               const char* option) {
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
    return ByName(kReflectanceSpaces, name, "--space");
}

// Light-source colour spaces by option value.
const ColorSpaceChoice& SourceSpaceByName(const std::string& name) {
    return ByName(kSourceSpaces, name, "--source");
}

// Fills a request's selectors and lets the library compute the values.
ColorResult SpectrumColor(const std::vector<float>& spectrum, int32_t colorSpace, int32_t observer,
                          int32_t illuminant) {
    ColorRequest request{};
    request.colorSpace = colorSpace;
    request.observer = observer;
    request.illuminant = illuminant;
    ColorResult result;
    // Every spectrum reaching here has been brought onto the 36-band grid.
    if (spectrum.size() != SPEKTREL_SPECTRUM_BANDS) throw DataError("internal: spectrum of wrong length");
    result.code = _SpectrumToColor(spectrum.data(), &request);
    result.values = {request.value1, request.value2, request.value3};
    return result;
}

}  // namespace spektrel::cli
