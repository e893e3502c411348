// Standards written out as a CxF3 (ISO 17972-1) document of reflectance spectra.
#include <cmath>

#include "spektrel_readers_text.hpp"
#include "standards_library.h"

namespace spektrel::qc {
namespace {

constexpr const char* kCoreNamespace = "http://colorexchangeformat.com/CxF3-core";
constexpr const char* kSpecificationId = "CS_Standards";

// The start and step of the files' own grid when every standard has it and
// its steps are even; nothing otherwise.
bool SharedEvenGrid(const std::vector<StoredStandard>& standards, double& start, double& step) {
    if (standards.empty()) return false;
    const std::vector<double>& grid = standards.front().nativeWavelengths;
    if (grid.size() < 2) return false;
    for (const StoredStandard& standard : standards) {
        if (standard.nativeValues.empty() || standard.nativeWavelengths != grid) return false;
    }
    start = grid[0];
    step = grid[1] - grid[0];
    for (std::size_t i = 0; i < grid.size(); ++i) {
        if (grid[i] != start + step * static_cast<double>(i)) return false;
    }
    return step >= 0.1 && step <= 100.0;
}

}  // namespace

// What the library stores is valid UTF-8 without control characters, so the
// five markup characters are all there is to escape in its texts.
std::string StandardsToCxf3(const std::vector<StoredStandard>& standards, const std::string& description) {
    double start = 380.0, step = 10.0;
    const bool native = SharedEvenGrid(standards, start, step);
    if (!native) {
        start = 380.0;
        step = 10.0;
    }
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cc:CxF xmlns:cc=\"" + std::string(kCoreNamespace) +
                      "\">\n  <cc:FileInformation>\n    <cc:Creator>spektrel</cc:Creator>\n    <cc:CreationDate>" +
                      UtcNow() + "</cc:CreationDate>\n    <cc:Description>" + readers::XmlText(description) +
                      "</cc:Description>\n  </cc:FileInformation>\n  <cc:Resources>\n    <cc:ObjectCollection>\n";
    const std::vector<std::string> ids = ExportIds(standards);
    for (std::size_t s = 0; s < standards.size(); ++s) {
        const StoredStandard& standard = standards[s];
        out += "      <cc:Object ObjectType=\"Standard\" Name=\"" + readers::XmlText(standard.name) + "\" Id=\"" +
               readers::XmlText(ids[s]) + "\">\n        <cc:CreationDate>" + readers::XmlText(standard.addedAt) +
               "</cc:CreationDate>\n        <cc:ColorValues>\n          <cc:ReflectanceSpectrum ColorSpecification=\"" +
               kSpecificationId + "\" StartWL=\"" + ShortestText(start) + "\">";
        // CxF3 holds reflectance factors: the written values over the file's scale.
        std::string values;
        if (native) {
            for (double value : standard.nativeValues) {
                values += (values.empty() ? "" : " ") + ShortestText(value / standard.nativeDivisor);
            }
        } else {
            for (float value : standard.spectrum) values += (values.empty() ? "" : " ") + ShortestText(value);
        }
        out += values + "</cc:ReflectanceSpectrum>\n        </cc:ColorValues>\n      </cc:Object>\n";
    }
    out += "    </cc:ObjectCollection>\n    <cc:ColorSpecificationCollection>\n      <cc:ColorSpecification Id=\"" +
           std::string(kSpecificationId) + "\">\n        <cc:MeasurementSpec>\n          <cc:WavelengthRange StartWL=\"" +
           ShortestText(start) + "\" Increment=\"" + ShortestText(step) +
           "\"/>\n        </cc:MeasurementSpec>\n      </cc:ColorSpecification>\n    </cc:ColorSpecificationCollection>\n"
           "  </cc:Resources>\n</cc:CxF>\n";
    return out;
}

}  // namespace spektrel::qc
