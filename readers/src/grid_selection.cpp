// Spectra on the grid a computation needs: values picked at start, start +
// step, ..., end nm from a file's wavelengths, never interpolated.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "source.h"
#include "spektrel_readers_text.hpp"

namespace spektrel::readers {
namespace {

// Index of the wavelength within the tolerance, or npos.
std::size_t ColumnAt(const std::vector<double>& wavelengths, double wavelength) {
    const auto found = std::lower_bound(wavelengths.begin(), wavelengths.end(), wavelength - kWavelengthTolerance);
    if (found == wavelengths.end() || std::fabs(*found - wavelength) > kWavelengthTolerance) return std::string::npos;
    return static_cast<std::size_t>(found - wavelengths.begin());
}

}  // namespace

// The count of grid points; none for a grid that runs backwards or has no step.
std::size_t Grid::Points() const {
    if (!(step > 0.0) || !(end >= start) || !std::isfinite(start) || !std::isfinite(end)) return 0;
    const double intervals = std::round((end - start) / step);
    if (intervals > 100000.0) return 0;
    return static_cast<std::size_t>(intervals) + 1;
}

// Range, step and count of a file's wavelengths.
std::string DescribeCoverage(const std::vector<double>& w) {
    if (w.empty()) return "no wavelengths";
    if (w.size() == 1) return Nanometres(w.front()) + " nm only";
    std::string text = Nanometres(w.front()) + " to " + Nanometres(w.back()) + " nm";
    const double step = w[1] - w[0];
    bool even = true;
    for (std::size_t i = 2; i < w.size(); ++i) even &= std::fabs((w[i] - w[i - 1]) - step) < kWavelengthTolerance;
    text += even ? " in " + Nanometres(step) + " nm steps" : " at uneven steps";
    return text + " (" + std::to_string(w.size()) + " values)";
}

// Finds every grid point among the wavelengths; refuses files that lack any.
GridSelection::GridSelection(const FileInfo& info, const Grid& grid, const std::string& purpose)
    : path_(info.path), wavelengths_(info.wavelengths) {
    const std::size_t points = grid.Points();
    if (points == 0) throw ReadError(path_, 0, "", "the grid for " + purpose + " has no points");
    std::vector<std::string> missing;
    for (std::size_t point = 0; point < points; ++point) {
        const double wavelength = grid.start + grid.step * static_cast<double>(point);
        const std::size_t column = ColumnAt(info.wavelengths, wavelength);
        if (column == std::string::npos) missing.push_back(Nanometres(wavelength));
        columns_.push_back(column);
    }
    if (missing.empty()) return;
    const std::string needed =
        Nanometres(grid.start) + " to " + Nanometres(grid.end) + " nm in " + Nanometres(grid.step) + " nm steps";
    const std::vector<double>& w = info.wavelengths;
    const bool covers = !w.empty() && w.front() <= grid.start + kWavelengthTolerance &&
                        w.back() >= grid.end - kWavelengthTolerance;
    std::string message = "the spectra cover " + DescribeCoverage(w) + "; " + purpose + " needs " + needed;
    if (covers) {
        if (missing.size() > 6) {
            missing.resize(6);
            missing.push_back("...");
        }
        message += ", and there is no value at " + Join(missing, ", ") + " nm";
    }
    throw ReadError(path_, 0, "", message);
}

// Divides in double precision and rounds once to float.
void GridSelection::Pick(const Sample& sample, double divisor, float* values) const {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const std::size_t column = columns_[i];
        // Every column is one of the file's wavelengths: the constructor
        // refuses a grid with a point the file lacks.
        if (column >= sample.values.size()) {
            throw ReadError(path_, sample.line, SampleText(sample),
                            "the sample has no value at " + Nanometres(wavelengths_[column]) + " nm");
        }
        const double value = sample.values[column] / divisor;
        if (!(std::fabs(value) <= static_cast<double>(FLT_MAX))) {
            throw ReadError(path_, sample.line, SampleText(sample),
                            "the value " + ShortNumber(sample.values[column]) + " at " +
                                Nanometres(wavelengths_[column]) + " nm is beyond single precision");
        }
        values[i] = static_cast<float>(value);
    }
}

// One distribution, on the 97-point grid. Whether it is power that a light
// can have is a host rule (spektrel_host_check_user_illuminant), applied by
// the tool and the Python binding alike.
std::vector<float> ReadUserIlluminant(const std::string& path, const Options& given) {
    Options options = given;
    options.reflectance = false;
    Reader reader(path, options);
    const FileInfo& info = reader.Info();
    std::vector<Sample> chunk;
    Sample first;
    std::size_t count = 0;
    while (reader.ReadChunk(chunk, 256) > 0) {
        if (count == 0) first = std::move(chunk.front());
        count += chunk.size();
    }
    if (count != 1) {
        throw ReadError(info.path, 0, "",
                        "a user illuminant file must hold exactly one distribution, it holds " + std::to_string(count));
    }
    const GridSelection selection(info, kUserIlluminantGrid, "a user illuminant");
    std::vector<float> power(selection.Points());
    selection.Pick(first, 1.0, power.data());
    return power;
}

}  // namespace spektrel::readers
