#include "illuminants.h"

#include "common/errors.h"
#include "common/text.h"
#include "spektrel.h"

namespace spektrel::cli {
namespace {

struct NamedIlluminant {
    const char* name;
    int32_t id;
};

// The tabulated illuminants a user may name. The spare records and the
// light-source ids are the library's own business and have no name here.
constexpr NamedIlluminant kIlluminants[] = {
    {"A", SPEKTREL_ILLUMINANT_A},       {"C", SPEKTREL_ILLUMINANT_C},       {"D50", SPEKTREL_ILLUMINANT_D50},
    {"D65", SPEKTREL_ILLUMINANT_D65},   {"ID50", SPEKTREL_ILLUMINANT_ID50}, {"ID65", SPEKTREL_ILLUMINANT_ID65},
    {"F2", SPEKTREL_ILLUMINANT_F2},     {"F6", SPEKTREL_ILLUMINANT_F6},     {"F7", SPEKTREL_ILLUMINANT_F7},
    {"F8", SPEKTREL_ILLUMINANT_F8},     {"F9", SPEKTREL_ILLUMINANT_F9},     {"F10", SPEKTREL_ILLUMINANT_F10},
    {"F11", SPEKTREL_ILLUMINANT_F11},   {"F12", SPEKTREL_ILLUMINANT_F12},   {"A-UV", SPEKTREL_ILLUMINANT_A_UV_CUT},
    {"USER", SPEKTREL_ILLUMINANT_USER},
};

}  // namespace

// Case-blind lookup in the name list.
int32_t IlluminantByName(const std::string& name) {
    for (const NamedIlluminant& illuminant : kIlluminants) {
        if (EqualsIgnoreCase(name, illuminant.name)) return illuminant.id;
    }
    throw UsageError("unknown illuminant " + Quoted(name) + "; known are " + IlluminantNames());
}

// Reverse lookup; unnamed ids are shown by number.
std::string IlluminantName(int32_t id) {
    for (const NamedIlluminant& illuminant : kIlluminants) {
        if (illuminant.id == id) return illuminant.name;
    }
    return "id " + std::to_string(id);
}

// All names, comma separated.
std::string IlluminantNames() {
    std::string names;
    for (const NamedIlluminant& illuminant : kIlluminants) {
        if (!names.empty()) names += ", ";
        names += illuminant.name;
    }
    return names;
}

// "2" is the CIE 1931 observer, "10" the CIE 1964 observer.
int32_t ObserverByDegrees(const std::string& degrees) {
    const std::string text = Trim(degrees);
    if (text == "2") return OBSERVER_2_DEGREE;
    if (text == "10") return OBSERVER_10_DEGREE;
    throw UsageError("unknown observer " + Quoted(degrees) + "; use 2 or 10 (degrees)");
}

// Degrees of an observer index.
std::string ObserverDegrees(int32_t observer) {
    return observer == OBSERVER_2_DEGREE ? "2" : "10";
}

}  // namespace spektrel::cli
