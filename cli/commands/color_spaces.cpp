#include "color_spaces.h"

#include "common/errors.h"
#include "common/interface_names.h"
#include "common/text.h"

namespace spektrel::cli {
namespace {

// The description's name of a colour space, on either path.
constexpr const char* NameOf(int32_t colorSpace) {
    for (const SelectorName& entry : kReflectanceSpaceNames) {
        if (entry.value == colorSpace && !entry.alias) return entry.name;
    }
    for (const SelectorName& entry : kSourceSpaceNames) {
        if (entry.value == colorSpace && !entry.alias) return entry.name;
    }
    return "";
}

// How the tool shows each colour space, by its ColorSpace selector. The names
// a user gives come from the interface description (common/interface_names.h),
// as the Python binding's do. Field names follow CGATS.17 where it has them
// (LAB_*, XYZ_*, XYY_*).
constexpr ColorSpaceChoice kPresentations[] = {
    {NameOf(COLOR_LAB), "CIELAB", COLOR_LAB, {"LAB_L", "LAB_A", "LAB_B"}, {"L*", "a*", "b*"}, {2, 2, 2}},
    {NameOf(COLOR_LCH), "CIELCh", COLOR_LCH, {"LAB_L", "LAB_C", "LAB_H"}, {"L*", "C*", "h"}, {2, 2, 1}},
    {NameOf(COLOR_XYZ), "XYZ", COLOR_XYZ, {"XYZ_X", "XYZ_Y", "XYZ_Z"}, {"X", "Y", "Z"}, {3, 3, 3}},
    {NameOf(COLOR_YXY), "Yxy", COLOR_YXY, {"XYY_X", "XYY_Y", "XYY_CAPY"}, {"x", "y", "Y"}, {4, 4, 3}},
    {NameOf(COLOR_HUNTER_LAB),
     "Hunter Lab",
     COLOR_HUNTER_LAB,
     {"HUNTER_L", "HUNTER_A", "HUNTER_B"},
     {"Hunter L", "Hunter a", "Hunter b"},
     {2, 2, 2}},
    {NameOf(COLOR_CCT),
     "correlated colour temperature",
     COLOR_CCT,
     {"XYZ_Y", "CCT", "CCT_DUV"},
     {"Y", "CCT (K)", "Duv"},
     {3, 0, 4}},
};

// The presentation of a selector; every named space has one (checked by the tests).
const ColorSpaceChoice* PresentationOf(int32_t colorSpace) {
    for (const ColorSpaceChoice& choice : kPresentations) {
        if (choice.colorSpace == colorSpace) return &choice;
    }
    return nullptr;
}

// Looks a name up in one of the name lists.
template <std::size_t N>
const ColorSpaceChoice& ByName(const SelectorName (&names)[N], const std::string& name, const char* option) {
    std::string known;
    for (const SelectorName& entry : names) {
        const ColorSpaceChoice* choice = PresentationOf(entry.value);
        if (EqualsIgnoreCase(name, entry.name) && choice != nullptr) return *choice;
        known += known.empty() ? entry.name : std::string(", ") + entry.name;
    }
    throw UsageError(std::string(option) + ": unknown value " + Quoted(name) + "; use one of " + known);
}

}  // namespace

// Reflectance colour spaces by option value.
const ColorSpaceChoice& ReflectanceSpaceByName(const std::string& name) {
    return ByName(kReflectanceSpaceNames, name, "--space");
}

// Light-source colour spaces by option value.
const ColorSpaceChoice& SourceSpaceByName(const std::string& name) {
    return ByName(kSourceSpaceNames, name, "--source");
}

}  // namespace spektrel::cli
