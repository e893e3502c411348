// Standards written out as a CGATS.17 file of spectra.
#include <charconv>
#include <cstdio>

#include "standards_library.h"

namespace spektrel::qc {
namespace {

template <typename Number>
std::string Shortest(Number value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// A CGATS string. The format has no escape inside a string: a text with a
// double quote goes in single quotes, and one with both kinds has its
// double quotes written as apostrophes (names are valid UTF-8 without
// control characters by the time they are stored).
std::string CgatsString(const std::string& text) {
    if (text.find('"') == std::string::npos) return "\"" + text + "\"";
    if (text.find('\'') == std::string::npos) return "'" + text + "'";
    std::string changed = text;
    for (char& c : changed) {
        if (c == '"') c = '\'';
    }
    return "\"" + changed + "\"";
}

// The field name of a wavelength: SPECTRAL_NM380, SPECTRAL_NM_412.5 is written SPECTRAL_NM412.5.
std::string SpectralField(double wavelength) {
    return "SPECTRAL_NM" + Shortest(wavelength);
}

// Whether every standard keeps its file's values on one grid with one scale.
bool SharedNativeGrid(const std::vector<StoredStandard>& standards) {
    for (const StoredStandard& standard : standards) {
        if (standard.nativeValues.empty() || standard.nativeWavelengths != standards.front().nativeWavelengths ||
            standard.nativeDivisor != standards.front().nativeDivisor) {
            return false;
        }
    }
    return !standards.empty();
}

}  // namespace

std::string ShortestText(double value) {
    return Shortest(value);
}

std::string ShortestText(float value) {
    return Shortest(value);
}

std::string StandardsToCgats(const std::vector<StoredStandard>& standards, const std::string& description) {
    const bool native = SharedNativeGrid(standards);
    std::vector<double> wavelengths;
    if (native) {
        wavelengths = standards.front().nativeWavelengths;
    } else {
        for (std::size_t i = 0; i < kStandardBands; ++i) wavelengths.push_back(380.0 + 10.0 * static_cast<double>(i));
    }
    std::string out = "CGATS.17\nORIGINATOR\t\"spektrel\"\n";
    out += "DESCRIPTOR\t" + CgatsString(description) + "\n";
    out += "CREATED\t\"" + UtcNow() + "\"\n";
    // The scale is declared, so that a dark standard (all values small) and
    // a fluorescent one (values above 1) read back on the scale they have.
    out += "KEYWORD\t\"SPECTRAL_NORM\"\nSPECTRAL_NORM\t" +
           Shortest(native ? standards.front().nativeDivisor : 1.0) + "\n";
    out += "NUMBER_OF_FIELDS\t" + std::to_string(wavelengths.size() + 2) + "\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tSAMPLE_NAME";
    for (double wavelength : wavelengths) out += "\t" + SpectralField(wavelength);
    out += "\nEND_DATA_FORMAT\nNUMBER_OF_SETS\t" + std::to_string(standards.size()) + "\nBEGIN_DATA\n";
    for (std::size_t s = 0; s < standards.size(); ++s) {
        const StoredStandard& standard = standards[s];
        out += std::to_string(s + 1) + "\t" + CgatsString(standard.name);
        if (native) {
            for (double value : standard.nativeValues) out += "\t" + Shortest(value);
        } else {
            for (float value : standard.spectrum) out += "\t" + Shortest(value);
        }
        out += "\n";
    }
    out += "END_DATA\n";
    return out;
}

}  // namespace spektrel::qc
