// Standards written out as a CxF3 (ISO 17972-1) document of reflectance spectra.
#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <sstream>

#include "standards_library.h"

namespace spektrel::qc {
namespace {

constexpr const char* kCoreNamespace = "http://colorexchangeformat.com/CxF3-core";
constexpr const char* kSpecificationId = "CS_Standards";

// The shortest text that reads back as the same number.
template <typename Number>
std::string Shortest(Number value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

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

std::string StandardsToCxf3(const std::vector<StoredStandard>& standards, const std::string& description) {
    double start = 380.0, step = 10.0;
    const bool native = SharedEvenGrid(standards, start, step);
    if (!native) {
        start = 380.0;
        step = 10.0;
    }
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = document.append_child("cc:CxF");
    root.append_attribute("xmlns:cc") = kCoreNamespace;
    pugi::xml_node information = root.append_child("cc:FileInformation");
    information.append_child("cc:Creator").text() = "spektrel";
    information.append_child("cc:CreationDate").text() = UtcNow().c_str();
    information.append_child("cc:Description").text() = description.c_str();
    pugi::xml_node resources = root.append_child("cc:Resources");
    pugi::xml_node objects = resources.append_child("cc:ObjectCollection");
    for (std::size_t s = 0; s < standards.size(); ++s) {
        const StoredStandard& standard = standards[s];
        pugi::xml_node object = objects.append_child("cc:Object");
        object.append_attribute("ObjectType") = "Standard";
        object.append_attribute("Name") = standard.name.c_str();
        object.append_attribute("Id") = std::to_string(s + 1).c_str();
        object.append_child("cc:CreationDate").text() = standard.addedAt.c_str();
        pugi::xml_node spectrum = object.append_child("cc:ColorValues").append_child("cc:ReflectanceSpectrum");
        spectrum.append_attribute("ColorSpecification") = kSpecificationId;
        spectrum.append_attribute("StartWL") = Shortest(start).c_str();
        // CxF3 holds reflectance factors: the written values over the file's scale.
        std::string values;
        if (native) {
            for (double value : standard.nativeValues) {
                values += (values.empty() ? "" : " ") + Shortest(value / standard.nativeDivisor);
            }
        } else {
            for (float value : standard.spectrum) values += (values.empty() ? "" : " ") + Shortest(value);
        }
        spectrum.text() = values.c_str();
    }
    pugi::xml_node specification =
        resources.append_child("cc:ColorSpecificationCollection").append_child("cc:ColorSpecification");
    specification.append_attribute("Id") = kSpecificationId;
    pugi::xml_node range = specification.append_child("cc:MeasurementSpec").append_child("cc:WavelengthRange");
    range.append_attribute("StartWL") = Shortest(start).c_str();
    range.append_attribute("Increment") = Shortest(step).c_str();
    std::ostringstream out;
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

}  // namespace spektrel::qc
