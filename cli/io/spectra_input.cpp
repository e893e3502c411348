#include "spectra_input.h"

#include <algorithm>
#include <cmath>

#include "common/diagnostics.h"
#include "common/errors.h"
#include "common/text.h"
#include "io/cgats_reader.h"
#include "io/csv_reader.h"
#include "io/file_io.h"

namespace spektrel::cli {
namespace {

// Wavelengths in files are decimal numbers; this much difference is the same wavelength.
constexpr double kWavelengthTolerance = 0.01;

// Whether the path ends in one of the extensions CGATS files carry.
bool HasCgatsExtension(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos) return false;
    const std::string extension = ToUpper(path.substr(dot + 1));
    return extension == "CGATS" || extension == "IT8" || extension == "CGT" || extension == "TI3";
}

// Index of the column at a wavelength, or -1.
int ColumnAt(const std::vector<double>& wavelengths, double wavelength) {
    const auto found =
        std::lower_bound(wavelengths.begin(), wavelengths.end(), wavelength - kWavelengthTolerance);
    if (found == wavelengths.end() || std::fabs(*found - wavelength) > kWavelengthTolerance) return -1;
    return static_cast<int>(found - wavelengths.begin());
}

// Wavelength for messages: "380" or "382.5".
std::string Nanometres(double wavelength) {
    return std::fabs(wavelength - std::round(wavelength)) < 1e-6 ? FixedDecimals(wavelength, 0)
                                                                 : FixedDecimals(wavelength, 1);
}

// The largest value of all samples.
double LargestValue(const std::vector<Spectrum>& spectra) {
    double largest = 0.0;
    for (const Spectrum& spectrum : spectra) {
        for (float value : spectrum.values) largest = std::max(largest, static_cast<double>(value));
    }
    return largest;
}

}  // namespace

// Dispatch on content first, then on the file name.
SpectralTable ReadSpectralFile(const std::string& path) {
    const std::string content = ReadWholeFile(path);
    if (Trim(content).empty()) throw DataError(path + ": the file is empty");
    if (content.find("BEGIN_DATA") != std::string::npos || HasCgatsExtension(path)) {
        return ReadCgats(path, content);
    }
    return ReadCsv(path, content);
}

// Range, step and count of a table's wavelengths.
std::string DescribeCoverage(const SpectralTable& table) {
    const std::vector<double>& w = table.wavelengths;
    if (w.empty()) return "no wavelengths";
    std::string text = Nanometres(w.front()) + " to " + Nanometres(w.back()) + " nm";
    if (w.size() == 1) return Nanometres(w.front()) + " nm only";
    const double step = w[1] - w[0];
    bool even = true;
    for (std::size_t i = 2; i < w.size(); ++i)
        even &= std::fabs((w[i] - w[i - 1]) - step) < kWavelengthTolerance;
    text += even ? " in " + Nanometres(step) + " nm steps" : " at uneven steps";
    return text + " (" + std::to_string(w.size()) + " values)";
}

// Picks the grid points from each sample; refuses files that lack any of them.
std::vector<Spectrum> SpectraOnGrid(const SpectralTable& table, double start, double end, double step,
                                    double divisor, const std::string& purpose) {
    std::vector<int> columns;
    std::vector<std::string> missing;
    const int points = static_cast<int>(std::lround((end - start) / step)) + 1;
    for (int point = 0; point < points; ++point) {
        const double wavelength = start + step * point;
        const int column = ColumnAt(table.wavelengths, wavelength);
        if (column < 0) missing.push_back(Nanometres(wavelength));
        columns.push_back(column);
    }
    if (!missing.empty()) {
        const std::string needed =
            Nanometres(start) + " to " + Nanometres(end) + " nm in " + Nanometres(step) + " nm steps";
        const bool covers = !table.wavelengths.empty() &&
                            table.wavelengths.front() <= start + kWavelengthTolerance &&
                            table.wavelengths.back() >= end - kWavelengthTolerance;
        std::string message = table.path + ": the spectra cover " + DescribeCoverage(table) + "; " + purpose +
                              " needs " + needed;
        if (covers) {
            if (missing.size() > 6) {
                missing.resize(6);
                missing.push_back("...");
            }
            message += ", and there is no value at " + Join(missing, ", ") + " nm";
        }
        throw DataError(message);
    }
    std::vector<Spectrum> spectra;
    spectra.reserve(table.samples.size());
    for (const SpectralSample& sample : table.samples) {
        const std::string where = table.path + ": " + DescribeSample(sample);
        Spectrum spectrum{table.path, ValidatedName(sample.id, "id", where),
                          ValidatedName(sample.name, "name", where), sample.location, {}};
        spectrum.values.reserve(columns.size());
        for (int column : columns) {
            spectrum.values.push_back(
                static_cast<float>(sample.values[static_cast<std::size_t>(column)] / divisor));
        }
        spectra.push_back(std::move(spectrum));
    }
    return spectra;
}

// 36 bands from 380 nm, percent or factor, with a warning when the scale looks wrong.
std::vector<Spectrum> ReadReflectanceSpectra(const std::string& path, ValueScale scale) {
    const SpectralTable table = ReadSpectralFile(path);
    const double divisor = scale == ValueScale::Percent ? 100.0 : 1.0;
    std::vector<Spectrum> spectra =
        SpectraOnGrid(table, 380.0, 730.0, 10.0, divisor, "a reflectance spectrum");
    // Reflectance factors stay below about 1.5 even for brightened papers, and
    // percent values of anything but a black exceed 2.
    const double largest = LargestValue(spectra) * divisor;
    if (scale == ValueScale::Percent && largest > 0.0 && largest <= 1.5) {
        diagnostics().Warn(path + ": the largest value is " + FixedDecimals(largest, 4) +
                           ", which looks like reflectance factors rather than percent; "
                           "if so, use --scale factor");
    } else if (scale == ValueScale::Factor && largest > 2.0) {
        diagnostics().Warn(path + ": the largest value is " + FixedDecimals(largest, 2) +
                           ", which looks like percent rather than reflectance factors; "
                           "if so, use --scale percent");
    }
    return spectra;
}

// 36 bands from 380 nm, spectral power as written.
std::vector<Spectrum> ReadSourceSpectra(const std::string& path) {
    return SpectraOnGrid(ReadSpectralFile(path), 380.0, 730.0, 10.0, 1.0, "a light-source spectrum");
}

// 97 values from 300 nm in 5 nm steps for _RegUserIlluminant.
IlluminantSpd ReadUserIlluminant(const std::string& path) {
    const SpectralTable table = ReadSpectralFile(path);
    if (table.samples.size() != 1) {
        throw DataError(path + ": a user illuminant file must hold exactly one distribution, it holds " +
                        std::to_string(table.samples.size()));
    }
    const std::vector<Spectrum> spectra = SpectraOnGrid(table, 300.0, 780.0, 5.0, 1.0, "a user illuminant");
    IlluminantSpd illuminant{};
    illuminant.id = SPEKTREL_ILLUMINANT_USER;
    bool anyPositive = false;
    for (int i = 0; i < SPEKTREL_ILLUMINANT_SAMPLES; ++i) {
        const float power = spectra[0].values[static_cast<std::size_t>(i)];
        if (power < 0.0f) {
            throw DataError(path + ": the power at " + std::to_string(300 + 5 * i) + " nm is negative (" +
                            ShortestFloat(power) + ")");
        }
        anyPositive |= power > 0.0f;
        illuminant.power[i] = power;
    }
    if (!anyPositive) throw DataError(path + ": the illuminant has no power at any wavelength");
    return illuminant;
}

}  // namespace spektrel::cli
