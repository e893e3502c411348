// Spectra on the grid a computation needs: each grid point a fixed weighting
// of the file's own values (the value at the point, a triangular band, or
// interpolation: cubic Lagrange for reflectance, linear for power), with the range extended by the nearest
// measured value where the file stops short.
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

// "380 nm", "380 and 390 nm", "380, 390 and 400 nm", "380 to 420 nm".
std::string WavelengthList(const std::vector<double>& wavelengths) {
    if (wavelengths.size() == 1) return Nanometres(wavelengths.front()) + " nm";
    if (wavelengths.size() > 3) return Nanometres(wavelengths.front()) + " to " + Nanometres(wavelengths.back()) + " nm";
    std::string text;
    for (std::size_t i = 0; i < wavelengths.size(); ++i) {
        if (i > 0) text += i + 1 == wavelengths.size() ? " and " : ", ";
        text += Nanometres(wavelengths[i]);
    }
    return text + " nm";
}

// "1/4, 1/2, 1/4" for a band over m = 2 file steps; a description for finer ones.
std::string BandWeights(std::size_t m, double fileStep) {
    if (m == 2) return "1/4, 1/2, 1/4 of the values " + Nanometres(fileStep) + " nm apart";
    return "weights falling linearly to zero one grid step away, over the " + std::to_string(2 * m - 1) +
           " values " + Nanometres(fileStep) + " nm apart";
}

// The weights of the Lagrange polynomial through nodes x[0..count) at t (count <= 4).
void LagrangeWeights(const double* x, std::size_t count, double t, double* weights) {
    for (std::size_t j = 0; j < count; ++j) {
        double weight = 1.0;
        for (std::size_t k = 0; k < count; ++k) {
            if (k != j) weight *= (t - x[k]) / (x[j] - x[k]);
        }
        weights[j] = weight;
    }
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

const char* RuleName(ResampleRule rule) {
    switch (rule) {
        case ResampleRule::Point: return "point";
        case ResampleRule::Band: return "band";
        case ResampleRule::Interpolation: return "interpolation";
    }
    return "point";
}

// Checks the file's wavelengths against the grid, chooses the rule, and
// builds each grid point's weights.
Resampler::Resampler(const FileInfo& info, const Grid& grid, const ResampleOptions& options,
                     const std::string& purpose)
    : path_(info.path), grid_(grid), wavelengthCount_(info.wavelengths.size()) {
    const std::vector<double>& w = info.wavelengths;
    const std::size_t points = grid.Points();
    if (points == 0) throw ReadError(path_, 0, "", "the grid for " + purpose + " has no points");
    if (w.empty()) throw ReadError(path_, 0, "", "the file declares no wavelengths");
    // A lone wavelength that is not a number compares with nothing, so the
    // order check below would let it through; the readers never give one,
    // a host filling FileInfo itself might.
    for (double wavelength : w) {
        if (!std::isfinite(wavelength)) {
            throw ReadError(path_, 0, "", "a wavelength is " + ShortNumber(wavelength) +
                                              "; each wavelength must be a finite number of nm");
        }
    }
    for (std::size_t i = 1; i < w.size(); ++i) {
        if (!(w[i] > w[i - 1] + kWavelengthTolerance)) {
            throw ReadError(path_, 0, "",
                            "the wavelengths are out of order or repeated: " + Nanometres(w[i]) + " nm follows " +
                                Nanometres(w[i - 1]) + " nm; each wavelength must be given once, in ascending order");
        }
    }
    if (!(options.extend >= 0.0) || !std::isfinite(options.extend)) {
        throw ReadError(path_, 0, "", "the extension of the range must be 0 nm or more, not " +
                                          ShortNumber(options.extend) + " nm");
    }
    const std::string needed =
        Nanometres(grid.start) + " to " + Nanometres(grid.end) + " nm in " + Nanometres(grid.step) + " nm steps";
    const std::string found = "the spectra cover " + DescribeCoverage(w) + "; " + purpose + " needs " + needed;

    // The range: at most options.extend nm filled at either end.
    const double below = w.front() - grid.start;
    const double above = grid.end - w.back();
    const double most = std::max(below, above);
    if (most > options.extend + kWavelengthTolerance) {
        std::string side = below >= above ? Nanometres(below) + " nm below " + Nanometres(w.front()) + " nm"
                                          : Nanometres(above) + " nm above " + Nanometres(w.back()) + " nm";
        throw ReadError(path_, 0, "",
                        found + ", which reaches " + side + "; ranges are extended with the nearest value by at most " +
                            Nanometres(options.extend) + " nm (--extend " + Nanometres(std::ceil(most)) +
                            " would accept it)");
    }

    // The measured wavelengths the grid draws on: from the last at or below
    // the grid's start to the first at or above its end.
    std::size_t lo = 0;
    std::size_t hi = w.size() - 1;
    while (lo + 1 < w.size() && w[lo + 1] <= grid.start + kWavelengthTolerance) ++lo;
    while (hi > 0 && w[hi - 1] >= grid.end - kWavelengthTolerance) --hi;
    for (std::size_t i = lo + 1; i <= hi; ++i) {
        const double gap = w[i] - w[i - 1];
        if (gap > ResampleOptions::kLargestStep + kWavelengthTolerance) {
            throw ReadError(path_, 0, "",
                            found + ", and the step of " + Nanometres(gap) + " nm from " + Nanometres(w[i - 1]) +
                                " to " + Nanometres(w[i]) + " nm is above the " +
                                Nanometres(ResampleOptions::kLargestStep) +
                                " nm that are interpolated over; measure at 20 nm or finer");
        }
    }

    // A finer grid: even steps that divide the grid's, its points among them.
    // (Each wavelength may be written up to kWavelengthTolerance off its place.)
    bool finer = hi > lo;
    const double fileStep = finer ? (w[hi] - w[lo]) / static_cast<double>(hi - lo) : 0.0;
    std::size_t m = 0;
    if (finer) {
        for (std::size_t i = lo + 1; i < hi; ++i) {
            finer &= std::fabs(w[i] - (w[lo] + fileStep * static_cast<double>(i - lo))) < 2.0 * kWavelengthTolerance;
        }
        const double ratio = grid.step / fileStep;
        m = static_cast<std::size_t>(std::llround(ratio));
        finer &= m >= 1 && std::fabs(fileStep * static_cast<double>(m) - grid.step) < 2.0 * kWavelengthTolerance;
    }
    for (std::size_t point = 0; finer && point < points; ++point) {
        const double g = grid.start + grid.step * static_cast<double>(point);
        const bool inside = g >= w.front() - kWavelengthTolerance && g <= w.back() + kWavelengthTolerance;
        if (inside && ColumnAt(w, g) == std::string::npos) finer = false;
    }
    if (finer) {
        rule_ = m == 1 ? ResampleRule::Point : options.rule.value_or(options.power ? ResampleRule::Band : ResampleRule::Point);
        if (rule_ == ResampleRule::Interpolation) rule_ = ResampleRule::Point;
    } else {
        rule_ = ResampleRule::Interpolation;
    }

    // The weights of each grid point.
    std::vector<bool> used(w.size(), false);
    const auto add = [&](std::size_t column, double weight) {
        if (columns_.size() > starts_.back() && columns_.back() == column) {
            weights_.back() += weight;
        } else {
            columns_.push_back(column);
            weights_.push_back(weight);
        }
        used[column] = true;
    };
    const auto nearestColumn = [&](double wavelength) -> std::size_t {
        if (wavelength <= w.front()) return 0;
        if (wavelength >= w.back()) return w.size() - 1;
        return static_cast<std::size_t>(std::upper_bound(w.begin(), w.end(), wavelength) - w.begin()) - 1;
    };
    for (std::size_t point = 0; point < points; ++point) {
        const double g = grid.start + grid.step * static_cast<double>(point);
        const std::size_t exact = ColumnAt(w, g);
        if (g < w.front() - kWavelengthTolerance) {
            extended_.push_back(g);
            add(0, 1.0);
        } else if (g > w.back() + kWavelengthTolerance) {
            extended_.push_back(g);
            add(w.size() - 1, 1.0);
        } else if (rule_ == ResampleRule::Band) {
            // Positions beyond the range take the nearest value, as extension does.
            const double scale = 1.0 / static_cast<double>(m * m);
            for (long k = -static_cast<long>(m) + 1; k < static_cast<long>(m); ++k) {
                const double at = g + fileStep * static_cast<double>(k);
                const std::size_t column = ColumnAt(w, at);
                const double weight = static_cast<double>(m - static_cast<std::size_t>(std::labs(k))) * scale;
                add(column != std::string::npos ? column : nearestColumn(at), weight);
            }
        } else if (exact != std::string::npos) {
            add(exact, 1.0);
        } else if (options.power) {
            // Power: linear between w[i] < g < w[i + 1]. A cubic through an
            // emission line swings below zero beside it (a 10 nm lamp on the
            // 5 nm grid of a user illuminant), which no light has; the linear
            // form keeps power that is not negative so, as CIE 15 has for
            // its own illuminant tables at finer steps.
            const std::size_t i = nearestColumn(g);
            const double t = (g - w[i]) / (w[i + 1] - w[i]);
            add(i, 1.0 - t);
            add(i + 1, t);
        } else {
            // Interpolation between w[i] < g < w[i + 1], on the four nodes
            // around that interval (fewer when the file has fewer).
            const std::size_t i = nearestColumn(g);
            const std::size_t count = std::min<std::size_t>(4, w.size());
            std::size_t first = i >= 1 ? i - 1 : 0;
            first = std::min(first, w.size() - count);
            double weights[4];
            LagrangeWeights(w.data() + first, count, g, weights);
            for (std::size_t j = 0; j < count; ++j) add(first + j, weights[j]);
        }
        starts_.push_back(columns_.size());
    }

    // The note: nothing when the values are the grid's as written.
    if (rule_ == ResampleRule::Point && m == 1 && extended_.empty()) return;
    note_ = DescribeCoverage(w) + " read on " + needed + " by ";
    switch (rule_) {
        case ResampleRule::Point:
            note_ += m == 1 ? "the value at each point" :
                     "the value at each " + Nanometres(grid.step) + " nm point (--resample band for the " +
                         Nanometres(grid.step) + " nm triangular band)";
            break;
        case ResampleRule::Band:
            note_ += "the " + Nanometres(grid.step) + " nm triangular band around each point (" +
                     BandWeights(m, fileStep) + "), which keeps the power of lines between the points "
                     "(--resample point for the value at each point)";
            break;
        case ResampleRule::Interpolation:
            note_ += options.power ? std::string("linear interpolation between the two nearest wavelengths, which "
                                                 "keeps power from swinging below zero beside emission lines")
                                   : "cubic Lagrange interpolation through the " +
                                         std::to_string(std::min<std::size_t>(4, w.size())) + " nearest wavelengths";
            if (options.rule) note_ += " (a coarser, offset or uneven grid is interpolated whatever rule is asked)";
            break;
    }
    std::vector<double> low;
    std::vector<double> high;
    for (double g : extended_) (g < w.front() ? low : high).push_back(g);
    if (!low.empty()) {
        note_ += "; " + WavelengthList(low) + " extended with the value at " + Nanometres(w.front()) + " nm";
    }
    if (!high.empty()) {
        note_ += "; " + WavelengthList(high) + " extended with the value at " + Nanometres(w.back()) + " nm";
    }
    if (!extended_.empty()) note_ += " (by up to " + Nanometres(options.extend) + " nm: --extend)";
    std::vector<double> unusedLow;
    std::vector<double> unusedHigh;
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (used[i]) continue;
        if (w[i] < grid.start) unusedLow.push_back(w[i]);
        if (w[i] > grid.end) unusedHigh.push_back(w[i]);
    }
    if (!unusedLow.empty()) note_ += "; " + WavelengthList(unusedLow) + " not used";
    if (!unusedHigh.empty()) note_ += "; " + WavelengthList(unusedHigh) + " not used";
}

// Sums in double precision, divides, and rounds once to float.
void Resampler::Apply(const Sample& sample, double divisor, float* values) const {
    if (sample.values.size() != wavelengthCount_) {
        throw ReadError(path_, sample.line, SampleText(sample),
                        "the sample has " + std::to_string(sample.values.size()) + " values for " +
                            std::to_string(wavelengthCount_) + " wavelengths");
    }
    for (std::size_t i = 0; i + 1 < starts_.size(); ++i) {
        double sum = 0.0;
        for (std::size_t k = starts_[i]; k < starts_[i + 1]; ++k) sum += weights_[k] * sample.values[columns_[k]];
        const double value = sum / divisor;
        if (!(std::fabs(value) <= static_cast<double>(FLT_MAX))) {
            const double at = grid_.start + grid_.step * static_cast<double>(i);
            throw ReadError(path_, sample.line, SampleText(sample),
                            "the value " + ShortNumber(sum) + " at " + Nanometres(at) +
                                " nm is beyond single precision");
        }
        values[i] = static_cast<float>(value);
    }
}

// One distribution, on the 97-point grid. Whether it is power that a light
// can have is a host rule (spektrel_host_check_user_illuminant), applied by
// the tool and the Python binding alike, after the resampling.
std::vector<float> ReadUserIlluminant(const std::string& path, const Options& given, const ResampleOptions& resample,
                                      std::string* note) {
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
    ResampleOptions asPower = resample;
    asPower.power = true;
    const Resampler resampler(info, kUserIlluminantGrid, asPower, "a user illuminant");
    std::vector<float> power(resampler.Points());
    resampler.Apply(first, 1.0, power.data());
    if (note != nullptr) *note = resampler.Note();
    return power;
}

}  // namespace spektrel::readers
