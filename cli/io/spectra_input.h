// Spectra of a file brought onto the grid a computation needs.
#ifndef SPEKTREL_CLI_SPECTRA_INPUT_H
#define SPEKTREL_CLI_SPECTRA_INPUT_H

#include <string>
#include <vector>

#include "io/spectral_table.h"
#include "spektrel.h"

namespace spektrel::cli {

// How reflectance values are written in a file.
enum class ValueScale { Percent, Factor };

// One spectrum on a fixed grid, with where it came from.
struct Spectrum {
    std::string file;
    std::string id;
    std::string name;
    std::string location;
    std::vector<float> values;
};

// Reads a CGATS or CSV file (CGATS when it has a BEGIN_DATA section or a
// CGATS file extension).
SpectralTable ReadSpectralFile(const std::string& path);

// What wavelengths a table covers, for messages: "400 to 700 nm in 10 nm steps (31 values)".
std::string DescribeCoverage(const SpectralTable& table);

// The values at start, start + step, ..., end nm, each divided by `divisor`.
// DataError naming the file and what it covers when a point is missing.
std::vector<Spectrum> SpectraOnGrid(const SpectralTable& table, double start, double end, double step,
                                    double divisor, const std::string& purpose);

// Reflectance spectra on the 36-band grid 380..730 nm as factors (1.0 = perfect
// diffuser), converted from the given scale; warns when the values look like
// the other scale.
std::vector<Spectrum> ReadReflectanceSpectra(const std::string& path, ValueScale scale);

// Light-source spectral power on the 36-band grid, taken as it stands.
std::vector<Spectrum> ReadSourceSpectra(const std::string& path);

// A user illuminant: one relative spectral power distribution at 300..780 nm
// in 5 nm steps, as id 14, checked for finite, non-negative, not all-zero values.
IlluminantSpd ReadUserIlluminant(const std::string& path);

}  // namespace spektrel::cli

#endif
