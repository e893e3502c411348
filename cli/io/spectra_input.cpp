#include "spectra_input.h"

#include <algorithm>

#include "common/diagnostics.h"
#include "common/errors.h"
#include "common/slices.h"
#include "spektrel_host.h"
#include "common/text.h"

namespace spektrel::cli {
namespace {

// The reader's options for a file.
readers::Options ReaderOptions(SpectrumKind kind, const SpectraOptions& given) {
    readers::Options options;
    options.colorSpecification = given.colorSpecification;
    options.threads = given.threads;
    // Light-source power has no reflectance scale: the reader takes it as
    // written, without a scale decision or warnings about one.
    options.reflectance = kind == SpectrumKind::Reflectance;
    if (options.reflectance && given.scale) {
        options.scale =
            *given.scale == ValueScale::Percent ? readers::Scale::Percent : readers::Scale::Factor;
    }
    return options;
}

// A reader fault as the tool reports it.
DataError FileError(const readers::ReadError& error) {
    return DataError(error.what());
}

// Opens the file, turning a reader fault into a DataError; a CxF3 file that
// needs a choice of colour specification is told how to give it.
readers::Reader OpenReader(const std::string& path, const readers::Options& options) {
    try {
        return readers::Reader(path, options);
    } catch (const readers::ReadError& error) {
        if (options.colorSpecification.empty() && error.Message().find("choose one") != std::string::npos) {
            throw DataError(std::string(error.what()) + " with --color-specification");
        }
        throw FileError(error);
    }
}

// Where a sample starts, for messages.
std::string LocationOf(const readers::Sample& sample) {
    if (sample.objectIndex != 0) return "object " + std::to_string(sample.objectIndex);
    if (sample.column != 0) return "column " + std::to_string(sample.column);
    if (sample.line != 0) return "line " + std::to_string(sample.line);
    return "sample " + std::to_string(sample.position);
}

}  // namespace

// A copy of one sample's 36 values, for the single-item calls.
std::vector<float> SpectraChunk::Spectrum(std::size_t i) const {
    return std::vector<float>(Values(i), Values(i) + SPEKTREL_SPECTRUM_BANDS);
}

// Opens the file and prepares the resampling of its grid onto the 36 bands.
SpectraFile::SpectraFile(const std::string& path, SpectrumKind kind, const SpectraOptions& options)
    : reader_(OpenReader(path, ReaderOptions(kind, options))),
      kind_(kind),
      threads_(static_cast<int>(options.threads)) {
    const readers::FileInfo& info = reader_.Info();
    name_ = info.path;
    ShowNewWarnings();
    readers::ResampleOptions resample;
    resample.rule = options.resample;
    resample.power = kind == SpectrumKind::LightSource;
    resample.extend = options.extend;
    try {
        resampler_.emplace(info, readers::kReflectanceGrid, resample,
                           kind == SpectrumKind::Reflectance ? "a reflectance spectrum" : "a light-source spectrum");
    } catch (const readers::ReadError& error) {
        throw FileError(error);
    }
    if (!resampler_->Note().empty()) diagnostics().Note(name_ + ": " + resampler_->Note());
    if (kind == SpectrumKind::Reflectance) {
        divisor_ = info.scale.divisor;
        // A scale the user gave needs no note; the reader warns when the values contradict it.
        if (info.scale.source != readers::ScaleSource::Caller && !info.scale.note.empty()) {
            diagnostics().Note(name_ + ": " + info.scale.note);
        }
    }
}

// Reads, resamples onto the 36 bands and names the samples, the last two in
// slices on the file's threads (the reader parses on threads of its own).
bool SpectraFile::Next(SpectraChunk& chunk) {
    std::size_t count = 0;
    try {
        count = reader_.ReadChunk(samples_, kChunkSamples);
        chunk.samples.resize(count);
        chunk.values.resize(count * SPEKTREL_SPECTRUM_BANDS);
        ForEachSlice(workers_, threads_, count, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                resampler_->Apply(samples_[i], divisor_, chunk.values.data() + i * SPEKTREL_SPECTRUM_BANDS);
            }
            for (std::size_t i = begin; i < end; ++i) {
                const readers::Sample& sample = samples_[i];
                SampleIdentity& identity = chunk.samples[i];
                identity.file = name_;
                identity.location = LocationOf(sample);
                // The reader has made both valid UTF-8 without control characters, and warned where it had to.
                identity.id = sample.id;
                identity.name = sample.name;
            }
        });
    } catch (const readers::ReadError& error) {
        throw FileError(error);
    }
    ShowNewWarnings();
    samplesRead_ += count;
    return count > 0;
}

// The reader collects its warnings; each is shown once.
void SpectraFile::ShowNewWarnings() {
    const std::vector<std::string>& warnings = reader_.Warnings();
    for (; warningsShown_ < warnings.size(); ++warningsShown_) diagnostics().Warn(warnings[warningsShown_]);
}

// File and sample for a message.
std::string SampleWhere(const SampleIdentity& sample) {
    std::string text = sample.file + ": sample " + Quoted(sample.id);
    if (!sample.name.empty()) text += " (" + Quoted(sample.name) + ")";
    if (!sample.location.empty()) text += ", " + sample.location;
    return text;
}

// 97 values from 300 nm in 5 nm steps for _RegUserIlluminant, resampled as the command's spectra are.
IlluminantSpd ReadUserIlluminant(const std::string& path, const SpectraOptions& input) {
    std::vector<float> power;
    std::string note;
    readers::ResampleOptions resample;
    resample.rule = input.resample;
    resample.extend = input.extend;
    try {
        power = readers::ReadUserIlluminant(path, {}, resample, &note);
    } catch (const readers::ReadError& error) {
        throw FileError(error);
    }
    if (!note.empty()) diagnostics().Note((path == "-" ? std::string("standard input") : path) + ": " + note);
    // Power that a light can have: the host rule the Python binding applies too.
    char message[256];
    if (spektrel_host_check_user_illuminant(power.data(), power.size(), message, sizeof message) !=
        SPEKTREL_HOST_ACCEPTED) {
        throw DataError(path + ": " + message);
    }
    IlluminantSpd illuminant{};
    illuminant.id = SPEKTREL_ILLUMINANT_USER;
    std::copy(power.begin(), power.end(), illuminant.power);
    return illuminant;
}

}  // namespace spektrel::cli
