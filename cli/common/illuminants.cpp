#include "illuminants.h"

#include "common/errors.h"
#include "common/interface_names.h"
#include "common/text.h"
#include "spektrel.h"

namespace spektrel::cli {

// Case-blind lookup in the names of the interface description, aliases included.
int32_t IlluminantByName(const std::string& name) {
    for (const SelectorName& illuminant : kIlluminantNames) {
        if (EqualsIgnoreCase(name, illuminant.name)) return illuminant.value;
    }
    throw UsageError("unknown illuminant " + Quoted(name) + "; known are " + IlluminantNames());
}

// Reverse lookup to the first (proper) name; unnamed ids are shown by number.
std::string IlluminantName(int32_t id) {
    for (const SelectorName& illuminant : kIlluminantNames) {
        if (illuminant.value == id && !illuminant.alias) return illuminant.name;
    }
    return "id " + std::to_string(id);
}

// All proper names, comma separated; the aliases are accepted but not listed.
std::string IlluminantNames() {
    std::string names;
    for (const SelectorName& illuminant : kIlluminantNames) {
        if (illuminant.alias) continue;
        if (!names.empty()) names += ", ";
        names += illuminant.name;
    }
    return names;
}

// "2" is the CIE 1931 observer, "10" the CIE 1964 observer.
int32_t ObserverByDegrees(const std::string& degrees) {
    const std::string text = Trim(degrees);
    for (const ObserverName& observer : kObserverNames) {
        if (text == std::to_string(observer.degrees)) return observer.value;
    }
    throw UsageError("unknown observer " + Quoted(degrees) + "; use 2 or 10 (degrees)");
}

// Degrees of an observer index; the library counts every index but 0 as 10 degree.
std::string ObserverDegrees(int32_t observer) {
    return observer == OBSERVER_2_DEGREE ? "2" : "10";
}

}  // namespace spektrel::cli
