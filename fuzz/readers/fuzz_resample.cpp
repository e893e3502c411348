// The resampling of a file's spectra onto the 36 bands (and the 97 points of
// a user illuminant) on any grid and any options: a Resampler is built or
// refused with a ReadError naming the file; one that is built weights only
// the file's own columns, each point's weights summing to one, extends only
// as far as asked; applied to finite values it gives one finite value per
// point or refuses the sample by name, never NaN.
//
// The first byte picks the target grid, the rule, power or reflectance and
// the extension; with its top bit set the rest is a file read by the readers
// (the format found from the content), else the rest decodes a list of
// wavelengths and one sample's values.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "spektrel_readers.hpp"

namespace {

using namespace spektrel::readers;

[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "resampling invariant broken: %s\n", what);
    std::abort();
}

double Extension(unsigned pick, double raw) {
    static const double kExtensions[] = {30.0, 0.0, 5.0, 10.0, 1e300, -1.0,
                                         std::numeric_limits<double>::quiet_NaN(),
                                         std::numeric_limits<double>::infinity()};
    if (pick == 8) return raw;
    return kExtensions[pick % 8];
}

// The next bytes as a double, zero when they run out.
double NextDouble(const std::uint8_t*& data, const std::uint8_t* end) {
    std::uint8_t bytes[8] = {};
    for (std::uint8_t& byte : bytes) byte = data < end ? *data++ : 0;
    double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Wavelengths on a grid the file could have: a start, a step and a count,
// some points moved or the step changed part way; or any doubles.
std::vector<double> DecodeWavelengths(const std::uint8_t*& data, const std::uint8_t* end) {
    std::vector<double> w;
    if (data >= end) return w;
    const std::uint8_t mode = *data++;
    const std::size_t count = 1 + (data < end ? *data++ : 0) % 120;
    if (mode % 4 == 0) {
        for (std::size_t i = 0; i < count && data < end; ++i) w.push_back(NextDouble(data, end));
        return w;
    }
    static const double kStarts[] = {380.0, 360.0, 400.0, 300.0, 385.0, 381.0, 340.0, 410.0, 379.995};
    static const double kSteps[] = {10.0, 5.0, 1.0, 2.0, 20.0, 3.3333333333, 2.5, 10.005, 20.02, 0.01, 25.0, 7.0};
    const double start = kStarts[(mode >> 2) % 9];
    const double step = kSteps[(data < end ? *data++ : 0) % 12];
    for (std::size_t i = 0; i < count; ++i) w.push_back(start + step * static_cast<double>(i));
    // A few wavelengths moved by a small or a large amount.
    const int moved = data < end ? *data++ % 4 : 0;
    for (int k = 0; k < moved && data + 1 < end; ++k) {
        const std::size_t index = *data++ % w.size();
        const int shift = static_cast<std::int8_t>(*data++);
        w[index] += (mode & 0x40) ? shift * 0.001 : shift * 0.5;
    }
    return w;
}

// The checks of a Resampler that was built, and its results for the samples.
void CheckResampler(const Resampler& resampler, const FileInfo& info, const Grid& grid, const ResampleOptions& options,
                    const std::vector<Sample>& samples, double divisor) {
    const std::size_t points = grid.Points();
    if (resampler.Points() != points) Broken("not one value per grid point");
    const std::vector<std::size_t>& starts = resampler.Starts();
    const std::vector<std::size_t>& columns = resampler.Columns();
    const std::vector<double>& weights = resampler.Weights();
    if (starts.size() != points + 1 || starts.front() != 0 || starts.back() != columns.size() ||
        columns.size() != weights.size()) {
        Broken("weights not laid out per point");
    }
    for (std::size_t i = 0; i < points; ++i) {
        if (starts[i + 1] <= starts[i]) Broken("a grid point without weights");
        double sum = 0.0;
        double magnitude = 0.0;
        for (std::size_t k = starts[i]; k < starts[i + 1]; ++k) {
            if (columns[k] >= info.wavelengths.size()) Broken("a weight on a column the file lacks");
            if (!std::isfinite(weights[k])) Broken("a weight not finite");
            sum += weights[k];
            magnitude += std::fabs(weights[k]);
        }
        // Every rule reproduces a constant spectrum: the weights are a partition of one.
        if (!(std::fabs(sum - 1.0) <= 1e-9 * (1.0 + magnitude))) Broken("a point's weights do not sum to one");
    }
    for (std::size_t i = 0; i < info.wavelengths.size(); ++i) {
        if (!std::isfinite(info.wavelengths[i])) Broken("a wavelength not finite accepted");
        if (i > 0 && !(info.wavelengths[i] > info.wavelengths[i - 1])) Broken("wavelengths out of order accepted");
    }
    // Extended points lie outside the file's range, by at most the extension asked for.
    const double largestExtension = options.extend + 0.01;
    for (double g : resampler.Extended()) {
        const double below = info.wavelengths.front() - g;
        const double above = g - info.wavelengths.back();
        if (!(below > 0.0 || above > 0.0)) Broken("an extended point inside the file's range");
        if (below > largestExtension || above > largestExtension) Broken("extended beyond the extension");
    }
    std::vector<float> values(points + 2, 0.0f);
    const float guard = 12345.0f;
    values[points] = values[points + 1] = guard;
    for (const Sample& sample : samples) {
        try {
            resampler.Apply(sample, divisor, values.data());
        } catch (const ReadError& error) {
            if (std::string(error.what()).compare(0, info.path.size() + 2, info.path + ": ") != 0) {
                Broken("a sample's refusal does not name the file");
            }
            if (error.SampleText().empty()) Broken("a sample's refusal does not name the sample");
            continue;
        }
        for (std::size_t i = 0; i < points; ++i) {
            if (!std::isfinite(values[i])) Broken("a value not finite from finite values");
        }
        if (values[points] != guard || values[points + 1] != guard) Broken("a value written past the grid");
    }
}

void Resample(const FileInfo& info, const std::vector<Sample>& samples, double divisor, const Grid& grid,
              const ResampleOptions& options) {
    try {
        const Resampler resampler(info, grid, options, "a reflectance spectrum");
        CheckResampler(resampler, info, grid, options, samples, divisor);
    } catch (const ReadError& error) {
        if (std::string(error.what()).compare(0, info.path.size() + 2, info.path + ": ") != 0) {
            Broken("a refusal does not name the file");
        }
        if (error.Message().empty()) Broken("a refusal without a reason");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t* cursor = data;
    const std::uint8_t* end = data + size;
    const std::uint8_t choice = *cursor++;
    const std::uint8_t extension = *cursor++;
    const Grid grid = (choice & 1) ? kUserIlluminantGrid : kReflectanceGrid;
    ResampleOptions options;
    if ((choice >> 1) % 4 == 1) options.rule = ResampleRule::Point;
    if ((choice >> 1) % 4 == 2) options.rule = ResampleRule::Band;
    if ((choice >> 1) % 4 == 3) options.rule = ResampleRule::Interpolation;
    options.power = (choice & 0x10) != 0;
    const double raw = extension % 9 == 8 ? NextDouble(cursor, end) : 0.0;
    options.extend = Extension(extension % 9, raw);

    if (choice & 0x80) {
        // A whole file: its grid as the readers give it.
        Options readOptions;
        readOptions.displayName = "fuzz";
        readOptions.reflectance = !options.power;
        try {
            Reader reader(reinterpret_cast<const char*>(cursor), static_cast<std::size_t>(end - cursor), readOptions);
            std::vector<Sample> samples;
            std::vector<Sample> chunk;
            while (reader.ReadChunk(chunk, 16) > 0 && samples.size() < 64) {
                samples.insert(samples.end(), chunk.begin(), chunk.end());
            }
            Resample(reader.Info(), samples, reader.Info().scale.divisor, grid, options);
        } catch (const ReadError&) {
            // The readers' own refusals are their targets' to check.
        }
        return 0;
    }

    FileInfo info;
    info.path = "fuzz";
    info.wavelengths = DecodeWavelengths(cursor, end);
    // Finite values as the readers give them (at most 1e30 in magnitude).
    Sample sample;
    sample.id = "S1";
    sample.position = 1;
    sample.line = 2;
    for (std::size_t i = 0; i < info.wavelengths.size(); ++i) {
        double value = cursor < end ? static_cast<std::int8_t>(*cursor++) / 64.0 : 0.5;
        if (value == 127.0 / 64.0) value = 1e30;
        if (value == -128.0 / 64.0) value = -1e30;
        sample.values.push_back(value);
    }
    Sample wrongCount = sample;
    wrongCount.id = "S2";
    wrongCount.values.push_back(1.0);
    const double divisor = (choice & 0x20) ? 100.0 : (choice & 0x40) ? 1e-30 : 1.0;
    Resample(info, {sample, wrongCount}, divisor, grid, options);
    return 0;
}
