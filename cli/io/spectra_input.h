// Spectra of measurement files, read chunk by chunk through the readers
// library and brought onto the 36-band grid the exports take.
#ifndef SPEKTREL_CLI_SPECTRA_INPUT_H
#define SPEKTREL_CLI_SPECTRA_INPUT_H

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/exports.h"
#include "spektrel.h"
#include "spektrel_readers.hpp"
#include "spektrel_readers_threads.hpp"

namespace spektrel::cli {

// How reflectance values are written in a file, when the user says so.
enum class ValueScale { Percent, Factor };

// What the spectra of a file are.
enum class SpectrumKind {
    Reflectance,  // reflectance factors after the file's scale (percent, factor, SPECTRAL_NORM)
    LightSource,  // spectral power, taken as written
};

// Where a spectrum came from, as results and messages name it.
struct SampleIdentity {
    std::string file;      // as messages name it ("standard input" for -)
    std::string id;        // valid UTF-8 without control characters
    std::string name;      // the same; may be empty
    std::string location;  // "line 12", "column 3", "object 4": where to look in the file
};

// Spectra read together: identities and 36 values per sample, one sample after the other.
struct SpectraChunk {
    std::vector<SampleIdentity> samples;
    std::vector<float> values;

    std::size_t Size() const { return samples.size(); }
    // The 36 values of sample i.
    const float* Values(std::size_t i) const { return values.data() + i * SPEKTREL_SPECTRUM_BANDS; }
    std::vector<float> Spectrum(std::size_t i) const;
    // All spectra of the chunk, for a batch call.
    SpectraRun Run() const { return {values.data(), samples.size()}; }
};

// The samples a chunk holds at most: enough to keep every thread of a batch
// call busy, small enough that memory stays a few megabytes whatever the file.
constexpr std::size_t kChunkSamples = 16384;

// How the files of a run are to be read, as the command line says.
struct SpectraOptions {
    std::optional<ValueScale> scale;  // --scale: for files that declare none
    std::string colorSpecification;   // --color-specification: CxF3 Id or condition (M0 ... M3)
    std::optional<readers::ResampleRule> resample;  // --resample point|band: for finer grids
    double extend = readers::ResampleOptions{}.extend;  // --extend NM: the most nm a range is extended at either end
    std::size_t threads = 1;          // --threads: parse the rows of a file on this many (0: every core)
};

// One file of spectra ("-" is standard input), read chunk by chunk. The scale
// of reflectance spectra is decided per file: the file's declaration, else
// the options' scale when given, else the data's range; a note says which and why.
// The file's grid is resampled onto the 36 bands by the reader library's
// rule for it (a note names the grid, the rule and any extension).
// The reader's warnings (a name that is not UTF-8, values that contradict the
// declared scale) are shown as they come. Every fault of the file is a
// DataError naming the file, the line and the sample.
class SpectraFile {
public:
    SpectraFile(const std::string& path, SpectrumKind kind, const SpectraOptions& options);

    // The next chunk of at most kChunkSamples spectra; false at the end of the file.
    bool Next(SpectraChunk& chunk);
    // The file as messages name it.
    const std::string& Name() const { return name_; }
    // Spectra read so far.
    std::size_t SamplesRead() const { return samplesRead_; }
    // The file's own wavelengths, and the samples of the last chunk with
    // their values as written (divided by Divisor() they are on the file's
    // scale), beside the chunk's values on the 36 bands.
    const std::vector<double>& Wavelengths() const { return reader_.Info().wavelengths; }
    const std::vector<readers::Sample>& FileSamples() const { return samples_; }
    double Divisor() const { return divisor_; }
    // How the file's grid was brought onto the 36 bands.
    const readers::Resampler& Resampling() const { return *resampler_; }

private:
    void ShowNewWarnings();

    readers::Reader reader_;
    std::optional<readers::Resampler> resampler_;
    std::string name_;
    SpectrumKind kind_;
    double divisor_ = 1.0;
    std::size_t warningsShown_ = 0;
    std::size_t samplesRead_ = 0;
    std::vector<readers::Sample> samples_;
    int threads_ = 1;  // resampling and naming a chunk's samples, as --threads says (0: every core)
    std::unique_ptr<readers::PieceWorkers> workers_;
};

// "file: sample 'A1' ('white'), line 9"
std::string SampleWhere(const SampleIdentity& sample);

// A user illuminant: one relative spectral power distribution resampled onto
// 300..780 nm in 5 nm steps by the command's --resample and --extend, as id
// 14, checked for finite, non-negative, not all-zero values.
IlluminantSpd ReadUserIlluminant(const std::string& path, const SpectraOptions& input);

}  // namespace spektrel::cli

#endif
