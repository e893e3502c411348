// The reader core: opens the input, picks the format's reader, decides the
// scale, and hands out samples in chunks with their names made safe.
#include <algorithm>
#include <cmath>
#include <deque>
#include <istream>
#include <limits>
#include <utility>

#include "source.h"
#include "spektrel_readers_text.hpp"
#include "support/interface_rules.h"

namespace spektrel::readers {
namespace {

// Reflectance factors stay below about 1.5 even for brightened papers, and
// percent values of anything but a black exceed 2; between 1 and 2 either
// can be, and the wavelength of the largest values decides, with a warning.
constexpr double kLargestFactor = spektrel_support::kLargestReflectanceFactor;
// The most samples one TakeMany hands out: room for them is made first.
constexpr std::size_t kMostTakenAtOnce = 65536;
// Reflectance factors of real samples, fluorescent whites included, after the scale.
constexpr double kLeastPlausibleFactor = -0.5;
constexpr double kLargestPlausibleFactor = 5.0;

// The scale for messages: "percent", "factors", "values divided by 50".
std::string ScaleName(double divisor) {
    if (divisor == 100.0) return "percent";
    if (divisor == 1.0) return "factors";
    return "values divided by " + ShortNumber(divisor);
}

}  // namespace

struct Reader::State {
    std::unique_ptr<Input> input;
    ReadContext context;
    std::unique_ptr<SampleSource> source;
    std::deque<Sample> ahead;  // samples read to decide the scale, not yet handed out
    bool sourceEnded = false;
    std::size_t samplesRead = 0;
    double largest = 0.0;
    double largestAt = 0.0;                  // nm
    double largestOutsideBrighteners = 0.0;  // the largest value below 400 or above 500 nm
    bool ambiguityWarned = false;
    bool contradictionWarned = false;
    std::optional<ReadError> failure;
    std::string nameForExtension;  // the path, or the display name of a stream
    RunFindings pulled;              // the findings of the sample Pull checks
    std::vector<RunFindings> runs;   // those of the runs TakeMany hands out
    RunCheck checkRun = [this](Sample* samples, std::size_t count, RunFindings& found) {
        CheckRun(samples, count, found);
    };

    void Open(std::unique_ptr<ByteSource> bytes);
    bool Pull(Sample& sample);
    void CheckSample(Sample& sample, RunFindings& found) const;
    void CheckAgainstScale(const Sample& sample, RunFindings& found) const;
    void CheckPlausible(const Sample& sample) const;
    void CheckRun(Sample* samples, std::size_t count, RunFindings& found) const;
    void Merge(RunFindings& found);
    void AtEnd();
    void DecideScale();
};

// Format, header, then the scale.
void Reader::State::Open(std::unique_ptr<ByteSource> bytes) {
    input = std::make_unique<Input>(std::move(bytes), context.info.path);
    // The format is told from the text, decoded when it is UTF-16.
    ReadUtf16AsUtf8(input, context.options.format, nameForExtension, context.info.path);
    const std::string_view first = input->Peek(kSniffedBytes);
    if (TrimView(first).empty()) context.Fail(0, "", "the file is empty");
    const Format format = context.options.format != Format::Automatic
                              ? context.options.format
                              : DetectFormat(first, nameForExtension);
    if (const std::optional<std::string> fault = FindEncodingFault(first, format)) context.Fail(0, "", *fault);
    context.info.format = format;
    switch (format) {
        case Format::Cxf3:
            source = OpenCxf3(*input, context);
            break;
        case Format::Csv:
            source = OpenCsv(*input, context);
            break;
        case Format::Automatic:
        case Format::Cgats:
        case Format::Argyll:
            source = OpenCgats(*input, context);
            break;
    }
    DecideScale();
}

// The declaration, then the caller's scale, then the first samples' range.
void Reader::State::DecideScale() {
    FileInfo& info = context.info;
    ScaleDecision& decision = info.scale;
    const std::optional<Scale>& given = context.options.scale;
    if (!context.options.reflectance) {
        decision.divisor = 1.0;
        decision.source = ScaleSource::Caller;
        decision.note = "as written: the values are not reflectance, so no scale applies";
        return;
    }
    if (info.declaredDivisor) {
        decision.divisor = *info.declaredDivisor;
        decision.source = ScaleSource::Declaration;
        decision.note = info.format == Format::Cxf3
                            ? "factors: CxF3 reflectance spectra are reflectance factors"
                            : ScaleName(decision.divisor) + ": the file declares SPECTRAL_NORM " +
                                  ShortNumber(decision.divisor);
        if (given && (*given == Scale::Percent ? 100.0 : 1.0) != decision.divisor) {
            context.Warn(0, "", std::string("the file declares its scale (") + ScaleName(decision.divisor) +
                                    "); the given scale " + (*given == Scale::Percent ? "percent" : "factor") +
                                    " is not used");
        }
        return;
    }
    if (given) {
        decision.divisor = *given == Scale::Percent ? 100.0 : 1.0;
        decision.source = ScaleSource::Caller;
        decision.note = ScaleName(decision.divisor) + ": as given; the file declares no scale";
        return;
    }
    // Read ahead; these samples are handed out first.
    Sample sample;
    while (ahead.size() < Limits::kScaleLookahead && Pull(sample)) ahead.push_back(std::move(sample));
    const bool all = ahead.size() < Limits::kScaleLookahead;
    const std::string count = std::to_string(ahead.size()) + (ahead.size() == 1 ? " sample" : " samples");
    const std::string of = all ? "of its " + count
                               : "of its first " + count;
    decision.source = ScaleSource::DataRange;
    // Above 1 and up to 2 either scale could hold: a factor above 1 is the
    // emission of an optical brightener, which lies in 400 to 500 nm; above 1
    // elsewhere the values are percent of a dark sample.
    const bool ambiguous = largest > 1.0 && largest <= kLargestFactor;
    const bool percent = largest > kLargestFactor || (ambiguous && largestOutsideBrighteners > 1.0);
    decision.divisor = percent ? 100.0 : 1.0;
    decision.note = ScaleName(decision.divisor) + ": the file declares no scale, and the largest value " + of +
                    " is " + ShortNumber(largest) +
                    (largest > kLargestFactor ? ", above 2"
                     : percent                ? ", above 1 outside 400 to 500 nm (where only an optical brightener emits)"
                                              : ", at most 2");
    if (ambiguous) {
        ambiguityWarned = true;
        const std::string both = "as factors the samples reflect up to " + ShortNumber(largest * 100.0) +
                                 " %, as percent at most " + ShortNumber(largest) + " %";
        if (percent) {
            context.Warn(0, "", "the largest value is " + ShortNumber(largest) + " (at " + Nanometres(largestAt) +
                                    " nm), which could be either scale: " + both +
                                    "; it is read as percent, since a value above 1 outside 400 to 500 nm (where "
                                    "optical brighteners emit) is no reflectance factor (--scale factor or "
                                    "--scale percent decides)");
        } else {
            context.Warn(0, "", "the largest value is " + ShortNumber(largest) + " (at " + Nanometres(largestAt) +
                                    " nm), which could be either scale: " + both +
                                    "; it is read as factors, a brightener's emission (--scale percent or "
                                    "--scale factor decides)");
        }
    }
}

// Reflectance factors beyond -0.5 to 5 are no measurement: the scale is wrong.
void Reader::State::CheckPlausible(const Sample& sample) const {
    const ScaleDecision& decision = context.info.scale;
    if (!context.options.reflectance) return;
    // Division by a positive divisor keeps the order of the values: when the
    // least and the largest give plausible factors, every value does, and the
    // value-by-value division below (which names the fault) is not needed.
    if (decision.divisor > 0.0 && std::isfinite(decision.divisor)) {
        double least = std::numeric_limits<double>::infinity();
        double largestValue = -least;
        bool unordered = false;
        for (const double value : sample.values) {
            least = std::min(least, value);
            largestValue = std::max(largestValue, value);
            unordered |= std::isnan(value);
        }
        if (!unordered && least / decision.divisor >= kLeastPlausibleFactor &&
            largestValue / decision.divisor <= kLargestPlausibleFactor) {
            return;
        }
    }
    for (std::size_t i = 0; i < sample.values.size(); ++i) {
        const double factor = sample.values[i] / decision.divisor;
        if (factor >= kLeastPlausibleFactor && factor <= kLargestPlausibleFactor) continue;
        std::string why;
        switch (decision.source) {
            case ScaleSource::Declaration:
                why = context.info.format == Format::Cxf3
                          ? "CxF3 reflectance factors"
                          : "the file's SPECTRAL_NORM " + ShortNumber(decision.divisor) +
                                (context.info.declaredDivisorLine != 0
                                     ? " (line " + std::to_string(context.info.declaredDivisorLine) + ")"
                                     : std::string());
                break;
            case ScaleSource::Caller:
                why = decision.divisor == 100.0 ? "the scale percent as given (--scale percent)"
                                                : "the scale factor as given (--scale factor)";
                break;
            case ScaleSource::DataRange:
                why = "the scale taken from the first samples (" + ScaleName(decision.divisor) + "; --scale decides)";
                break;
        }
        context.Fail(sample.line, SampleText(sample),
                     "the value " + ShortNumber(sample.values[i]) + " at " + Nanometres(context.info.wavelengths[i]) +
                         " nm is the reflectance factor " + ShortNumber(factor) + " with " + why +
                         ", outside the plausible range -0.5 to 5");
    }
}

// The next sample of the source, checked; false at the end.
bool Reader::State::Pull(Sample& sample) {
    if (sourceEnded) return false;
    if (!source->Next(sample)) {
        sourceEnded = true;
        AtEnd();
        return false;
    }
    ++samplesRead;
    pulled.Clear();
    try {
        CheckSample(sample, pulled);
    } catch (const ReadError& error) {
        pulled.fault = error;
    }
    Merge(pulled);
    return true;
}

// The checks of one sample that need no scale decided or that warn about
// it: its value count, its names made safe, the largest values and a value
// that contradicts the scale. Only `found` changes beside the sample, so
// that runs of samples are checked on several threads at once.
void Reader::State::CheckSample(Sample& sample, RunFindings& found) const {
    const std::vector<double>& wavelengths = context.info.wavelengths;
    if (sample.values.size() != wavelengths.size()) {
        context.Fail(sample.line, SampleText(sample), "the sample has " + std::to_string(sample.values.size()) +
                                                          " values for " + std::to_string(wavelengths.size()) +
                                                          " wavelengths");
    }
    // Names go into terminals, CSV and JSON: what is not text is made visible.
    const auto warn = [&](const char* message) {
        if (found.warnings.size() <= ReadContext::kMostWarnings) {
            found.warnings.push_back(context.Message(sample.line, SampleText(sample), message));
        }
    };
    if (ReplaceInvalidText(sample.id)) {
        warn("the id has bytes that are not UTF-8 text or are control characters; each is shown as U+FFFD");
    }
    if (ReplaceInvalidText(sample.name)) {
        warn("the name has bytes that are not UTF-8 text or are control characters; each is shown as U+FFFD");
    }
    for (std::size_t i = 0; i < sample.values.size(); ++i) {
        const double value = sample.values[i];
        if (value > found.largest) {
            found.largest = value;
            found.largestAt = wavelengths[i];
        }
        if (wavelengths[i] < 400.0 - kWavelengthTolerance || wavelengths[i] > 500.0 + kWavelengthTolerance) {
            found.largestOutsideBrighteners = std::max(found.largestOutsideBrighteners, value);
        }
    }
    CheckAgainstScale(sample, found);
}

// A value above 2 in a file read as factors is percent or an error; one
// warning per file: a run keeps its first, the merge the file's first.
void Reader::State::CheckAgainstScale(const Sample& sample, RunFindings& found) const {
    const ScaleDecision& decision = context.info.scale;
    if (contradictionWarned || !found.contradiction.empty() || !context.options.reflectance ||
        decision.note.empty() || decision.divisor != 1.0) {
        return;
    }
    for (std::size_t i = 0; i < sample.values.size(); ++i) {
        if (sample.values[i] <= kLargestFactor) continue;
        const std::string value = "the value " + ShortNumber(sample.values[i]) + " at " +
                                  Nanometres(context.info.wavelengths[i]) + " nm looks like percent";
        std::string message;
        switch (decision.source) {
            case ScaleSource::Declaration:
                message = value + ", but the file declares reflectance factors";
                break;
            case ScaleSource::Caller:
                message = value + " rather than a reflectance factor; if the file holds percent, "
                                  "give the scale percent (--scale percent)";
                break;
            case ScaleSource::DataRange:
                message = value + ", but the scale was taken as factors from the first samples; if the file "
                                  "holds percent, give the scale percent (--scale percent)";
                break;
        }
        found.contradiction = context.Message(sample.line, SampleText(sample), message);
        found.contradictionAt = found.warnings.size();
        return;
    }
}

// A run of samples handed out together: each checked as Pull and ReadChunk
// check one, up to the first fault.
void Reader::State::CheckRun(Sample* samples, std::size_t count, RunFindings& found) const {
    try {
        for (std::size_t i = 0; i < count; ++i) {
            CheckSample(samples[i], found);
            CheckPlausible(samples[i]);
        }
    } catch (const ReadError& error) {
        found.fault = error;
    } catch (const std::exception& error) {
        found.fault = ReadError(context.info.path, 0, "", error.what());
    }
}

// What a run found, taken in file order: its warnings, the scale's
// statistics, then its fault.
void Reader::State::Merge(RunFindings& found) {
    const bool contradiction = !found.contradiction.empty() && !contradictionWarned;
    for (std::size_t i = 0; i <= found.warnings.size(); ++i) {
        if (contradiction && i == found.contradictionAt) {
            contradictionWarned = true;
            context.AddWarning(std::move(found.contradiction));
        }
        if (i < found.warnings.size()) context.AddWarning(std::move(found.warnings[i]));
    }
    if (found.largest > largest) {
        largest = found.largest;
        largestAt = found.largestAt;
    }
    largestOutsideBrighteners = std::max(largestOutsideBrighteners, found.largestOutsideBrighteners);
    if (found.fault) throw *found.fault;
}

// A file without samples is refused; one read as percent whose values all
// look like factors (none above 1.5, and none above 1 outside 400 to 500 nm,
// where brighteners emit) is warned about.
void Reader::State::AtEnd() {
    if (samplesRead == 0) context.Fail(0, "", "the file holds no spectra");
    const ScaleDecision& decision = context.info.scale;
    if (!context.options.reflectance || decision.note.empty() || decision.divisor != 100.0 || !(largest > 0.0) ||
        largest > 1.5 || (largest > 1.0 && largestOutsideBrighteners > 1.0) || ambiguityWarned) {
        return;
    }
    const std::string value = "the largest value is " + ShortNumber(largest) + ", which looks like reflectance factors";
    if (decision.source == ScaleSource::Declaration) {
        context.Warn(0, "", value + ", but the file declares percent (SPECTRAL_NORM 100)");
    } else {
        context.Warn(0, "", value + " rather than percent; if so, give the scale factor (--scale factor)");
    }
}

Reader::Reader(const std::string& path, const Options& options) : state_(std::make_unique<State>()) {
    state_->context.options = options;
    state_->context.info.path =
        !options.displayName.empty() ? options.displayName : (path == "-" ? "standard input" : path);
    // The real path is kept even when a display name is given, so detection sees the actual file
    // name; standard input has none and is told by its bytes.
    state_->nameForExtension = path == "-" ? std::string() : path;
    state_->Open(OpenPath(path, state_->context.info.path));
}

Reader::Reader(std::istream& input, const Options& options) : state_(std::make_unique<State>()) {
    state_->context.options = options;
    state_->context.info.path = !options.displayName.empty() ? options.displayName : "stream";
    state_->nameForExtension = options.displayName;
    state_->Open(StreamBytes(input, state_->context.info.path));
}

Reader::Reader(const char* data, std::size_t size, const Options& options) : state_(std::make_unique<State>()) {
    state_->context.options = options;
    state_->context.info.path = !options.displayName.empty() ? options.displayName : "memory";
    state_->nameForExtension = options.displayName;
    state_->Open(MemoryBytes(data, size));
}

// Defaulted here rather than in the class because destroying the State needs its complete type.
Reader::~Reader() = default;
Reader::Reader(Reader&&) noexcept = default;
Reader& Reader::operator=(Reader&&) noexcept = default;

const FileInfo& Reader::Info() const { return state_->context.info; }

void Reader::SetThreads(std::size_t threads) { state_->context.options.threads = threads; }

// Grows while ReadChunk reads on: warnings about later samples, or about the end of the file,
// appear only once reading has got that far.
const std::vector<std::string>& Reader::Warnings() const { return state_->context.warnings; }

// The read-ahead samples first, then the source's; a fault is kept and
// given again to every later call. The samples of the last chunk are
// refilled in place, so that their storage goes round between the caller
// and the source instead of being freed and allocated for every sample.
std::size_t Reader::ReadChunk(std::vector<Sample>& samples, std::size_t maxSamples) {
    State& state = *state_;
    if (state.failure) throw *state.failure;
    std::size_t count = 0;
    try {
        while (count < maxSamples) {
            if (state.ahead.empty() && !state.sourceEnded && state.source->TakesMany()) {
                // Taken and checked in runs on the source's threads; room
                // made a bounded step at a time, whatever a host asks for.
                const std::size_t most = std::min(maxSamples - count, kMostTakenAtOnce);
                if (samples.size() < count + most) samples.resize(count + most);
                const std::size_t taken = state.source->TakeMany(samples, count, most, state.checkRun, state.runs);
                if (taken == 0) {
                    state.sourceEnded = true;
                    state.AtEnd();
                    break;
                }
                state.samplesRead += taken;
                for (RunFindings& run : state.runs) state.Merge(run);
                count += taken;
                continue;
            }
            if (count == samples.size()) samples.emplace_back();
            Sample& sample = samples[count];
            if (!state.ahead.empty()) {
                sample = std::move(state.ahead.front());
                state.ahead.pop_front();
            } else if (!state.Pull(sample)) {
                break;
            }
            state.CheckPlausible(sample);
            ++count;
        }
    } catch (const ReadError& error) {
        state.failure = error;
        samples.clear();
        throw;
    }
    samples.resize(count);
    return count;
}

}  // namespace spektrel::readers
