// Spectra as read from a file: the wavelengths of its spectral fields and,
// per sample, its id, name and one value per wavelength.
#ifndef SPEKTREL_CLI_SPECTRAL_TABLE_H
#define SPEKTREL_CLI_SPECTRAL_TABLE_H

#include <optional>
#include <string>
#include <vector>

namespace spektrel::cli {

struct SpectralSample {
    std::string id;              // SAMPLE_ID, or the sample's position when the file has none
    std::string name;            // SAMPLE_NAME, may be empty
    std::string location;        // "line 12" or "sample 12": where to look in the file
    std::vector<double> values;  // parallel to SpectralTable::wavelengths
};

struct SpectralTable {
    std::string path;
    std::vector<double> wavelengths;  // ascending, nm
    std::vector<SpectralSample> samples;
};

// The wavelength that a field name stands for, or nothing when the name is
// not spectral. Accepts the spellings found in measurement files:
// SPECTRAL_NM380, SPECTRAL_NM_380, SPECTRAL_380, NM380, nm_380, 380, 380nm, "380 nm".
std::optional<double> WavelengthOfFieldName(const std::string& fieldName);

// The sample as it is named in messages: "sample 3 (SAMPLE_ID A3, line 9)".
std::string DescribeSample(const SpectralSample& sample);

}  // namespace spektrel::cli

#endif
