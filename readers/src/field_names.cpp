// The spectral field names of measurement files.
#include <string>

#include "source.h"
#include "spektrel_readers.hpp"
#include "spektrel_readers_text.hpp"

namespace spektrel::readers {

// Strips a known prefix and a unit from a field name and reads what is left
// as a wavelength. "R380" is the reflectance column of some spreadsheets;
// SPEC_ is ArgyllCMS's prefix.
std::optional<double> WavelengthOfFieldName(const std::string& fieldName) {
    std::string name = ToUpper(TrimView(fieldName));
    for (const char* prefix : {"SPECTRAL_NM_", "SPECTRAL_NM", "SPECTRAL_", "SPEC_", "NM_", "NM", "R_", "R"}) {
        const std::string p = prefix;
        if (name.compare(0, p.size(), p) == 0) {
            name.erase(0, p.size());
            break;
        }
    }
    name = Trim(name);
    if (name.size() > 2 && name.compare(name.size() - 2, 2, "NM") == 0) {
        name = Trim(name.substr(0, name.size() - 2));
    }
    if (name.empty() || !(name[0] >= '0' && name[0] <= '9')) return std::nullopt;
    const std::optional<double> wavelength = ParseDecimal(name);
    // A plausible optical wavelength; anything else is some other numeric field.
    if (!wavelength || !IsOpticalWavelength(*wavelength)) return std::nullopt;
    return wavelength;
}

}  // namespace spektrel::readers
