// What every format's reader gives the reader core: the file's header in a
// FileInfo, then its samples one at a time.
#ifndef SPEKTREL_READERS_SOURCE_H
#define SPEKTREL_READERS_SOURCE_H

#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "input.h"
#include "spektrel_host.h"
#include "spektrel_readers.hpp"

namespace spektrel::readers {

// The file being read: its info and its warnings, and the messages about it.
struct ReadContext {
    Options options;
    FileInfo info;
    std::vector<std::string> warnings;

    // A ReadError naming this file.
    [[noreturn]] void Fail(std::size_t line, const std::string& sample, const std::string& message) const;
    // Adds a warning in the same form as a ReadError's message.
    void Warn(std::size_t line, const std::string& sample, const std::string& message);
    // A message in that form, for a warning made on another thread.
    std::string Message(std::size_t line, const std::string& sample, const std::string& message) const;
    // Adds a warning made by Message.
    void AddWarning(std::string warning);

    // Past this many warnings a file's further ones are left out: a file of a
    // million badly named samples must not fill the memory with messages.
    static constexpr std::size_t kMostWarnings = 100;
};

// What the reader core's checks of a run of consecutive samples found, on
// the thread that checked them; the core takes the runs in file order, so
// that warnings, the scale's statistics and the first fault are those of
// checking the samples one after the other.
struct RunFindings {
    std::vector<std::string> warnings;  // full messages, in sample order (at most ReadContext::kMostWarnings + 1)
    // The once-per-file warning of a value that contradicts the scale: its
    // message and where among `warnings` it goes; empty when none.
    std::string contradiction;
    std::size_t contradictionAt = 0;
    double largest = 0.0;                    // the first largest value, when above 0
    double largestAt = 0.0;                  // its wavelength, nm
    double largestOutsideBrighteners = 0.0;  // the largest value below 400 or above 500 nm
    std::optional<ReadError> fault;          // the run's first fault; the samples after it are not checked

    void Clear() {
        warnings.clear();
        contradiction.clear();
        contradictionAt = 0;
        largest = largestAt = largestOutsideBrighteners = 0.0;
        fault.reset();
    }
};

// Checks `count` samples in place; must not throw (a fault goes into the findings).
using RunCheck = std::function<void(Sample* samples, std::size_t count, RunFindings& findings)>;

// How messages name a sample: its id quoted.
std::string SampleText(const Sample& sample);

// Wavelengths in files are decimal numbers; this much difference is the same wavelength.
inline constexpr double kWavelengthTolerance = 0.01;

// The wavelengths a file may name, in nm; any other number is no optical
// wavelength (a field name "R5000" is some other numeric field).
inline constexpr double kShortestWavelength = SPEKTREL_HOST_WAVELENGTH_MIN_NM;
inline constexpr double kLongestWavelength = SPEKTREL_HOST_WAVELENGTH_MAX_NM;
inline bool IsOpticalWavelength(double nm) { return nm >= kShortestWavelength && nm <= kLongestWavelength; }

// In a list of (wavelength, column) sorted by wavelength, the index of the
// first entry that is the same wavelength as the one before it; 0 when no
// wavelength occurs twice.
inline std::size_t FirstDuplicateWavelength(const std::vector<std::pair<double, std::size_t>>& sorted) {
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        if (std::fabs(sorted[i].first - sorted[i - 1].first) < kWavelengthTolerance) return i;
    }
    return 0;
}

// Why a spectral value as read is refused, for the end of a message: "is not
// a finite number" when nothing was read, "is out of range" beyond
// Limits::kLargestValue; nullptr for a value that is kept.
inline const char* ValueFault(const std::optional<double>& value) {
    if (!value) return "is not a finite number";
    if (std::fabs(*value) > Limits::kLargestValue) return "is out of range";
    return nullptr;
}

// The sheet types ArgyllCMS writes in the first line of its files.
inline bool IsArgyllSheetType(std::string_view type) {
    return type == "CTI1" || type == "CTI2" || type == "CTI3" || type == "SPECT" || type == "CAL";
}

// One format's reader. The constructor reads the header and fills
// context.info (wavelengths, declared scale, CxF3 colour specifications).
class SampleSource {
public:
    virtual ~SampleSource() = default;
    // The next sample, with position, line, id, name and one value per
    // wavelength, each finite; false at the end of the file.
    virtual bool Next(Sample& sample) = 0;

    // Whether TakeMany is there: a source that parses on threads of its own
    // hands its samples out in runs and checks them on those threads.
    virtual bool TakesMany() const { return false; }
    // The next samples (at most `most`, at least one unless at the end of the
    // file) into samples[offset], samples[offset + 1], ..., which must be
    // there; their storage goes to the source for its next ones. `check` runs
    // on each run of them, on the source's threads; `findings` is resized to
    // one for each run, in file order, each cleared before its check. 0 at
    // the end; ReadError where Next would throw it, after the samples before it.
    virtual std::size_t TakeMany(std::vector<Sample>& samples, std::size_t offset, std::size_t most,
                                 const RunCheck& check, std::vector<RunFindings>& findings) {
        (void)samples, (void)offset, (void)most, (void)check, (void)findings;
        return 0;
    }
};

std::unique_ptr<SampleSource> OpenCgats(Input& input, ReadContext& context);
std::unique_ptr<SampleSource> OpenCsv(Input& input, ReadContext& context);
std::unique_ptr<SampleSource> OpenCxf3(Input& input, ReadContext& context);

// How many first bytes the format is told from.
inline constexpr std::size_t kSniffedBytes = std::size_t{64} << 10;

// The format of a file from its first bytes, then from its name.
Format DetectFormat(std::string_view firstBytes, const std::string& path);

// Why the first bytes of a file are no text the format's reader takes: the
// NUL bytes of binary data, UTF-32, or (in text already decoded from UTF-16)
// UTF-16 again outside CxF3. The message names the encoding; nothing for
// text the reader takes.
std::optional<std::string> FindEncodingFault(std::string_view firstBytes, Format format);
// "UTF-16LE" or "UTF-16BE" for text in UTF-16 (by its byte-order mark or its
// NUL bytes), else nullptr.
const char* Utf16EncodingOf(std::string_view firstBytes);

// When `input`, not yet read from, holds UTF-16 text that is not for the
// CxF3 reader (which reads UTF-16 itself), replaces it with an Input of the
// same file from its first byte decoded to UTF-8 (Utf16Text); true then.
// `asked` is the format the caller asked for, `nameForExtension` the name
// whose extension may tell it, `name` the file as messages call it.
bool ReadUtf16AsUtf8(std::unique_ptr<Input>& input, Format asked, const std::string& nameForExtension,
                     const std::string& name);

}  // namespace spektrel::readers

#endif
