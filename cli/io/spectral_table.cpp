#include "spectral_table.h"

#include "common/text.h"

namespace spektrel::cli {

// Strips a known prefix and unit from a field name and reads what is left as a wavelength.
std::optional<double> WavelengthOfFieldName(const std::string& fieldName) {
    std::string name = ToUpper(Trim(fieldName));
    for (const char* prefix : {"SPECTRAL_NM_", "SPECTRAL_NM", "SPECTRAL_", "NM_", "NM"}) {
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
    const std::optional<double> wavelength = ParseFiniteNumber(name);
    // A plausible optical wavelength; anything else is some other numeric field.
    if (!wavelength || *wavelength < 100.0 || *wavelength > 3000.0) return std::nullopt;
    return wavelength;
}

// Position, id and location of a sample for messages.
std::string DescribeSample(const SpectralSample& sample) {
    std::string text = "sample";
    if (!sample.id.empty()) text += " " + Quoted(sample.id);
    if (!sample.name.empty()) text += " (" + Quoted(sample.name) + ")";
    if (!sample.location.empty()) text += ", " + sample.location;
    return text;
}

}  // namespace spektrel::cli
