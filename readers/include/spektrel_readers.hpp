// Measurement files of spectra: CGATS.17 / ISO 28178, ArgyllCMS .ti3 and .sp,
// CSV and CxF3, read as a stream of samples with their ids, names, source
// positions and one value per declared wavelength.
//
// Every input is treated as hostile: a fault is a ReadError naming the file,
// the line and the sample; lines, fields, tables, strings and documents are
// bounded; nothing a file names (an include directive, a DTD, an entity) is
// ever opened. CGATS, ArgyllCMS and row-per-spectrum CSV files are read in
// chunks, so memory does not grow with the number of samples; a CxF3 document
// and a column-per-spectrum CSV file are held whole, within the limits below.
#ifndef SPEKTREL_READERS_HPP
#define SPEKTREL_READERS_HPP

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace spektrel::readers {

// The formats a file can be read as.
enum class Format {
    Automatic,  // found from the content, then from the file name's extension
    Cgats,      // CGATS.17 / ISO 28178 (also IT8.7 files)
    Argyll,     // ArgyllCMS CGATS dialect: sheet types CTI3 and SPECT, KEYWORD lines, SPECTRAL_NORM
    Csv,        // comma, semicolon or tab separated; one spectrum per row or per column
    Cxf3,       // ISO 17972-1 XML
};

// How the values of reflectance spectra are written.
enum class Scale {
    Percent,  // 100 = perfect diffuser
    Factor,   // 1 = perfect diffuser
};

// What decided the scale of a file.
enum class ScaleSource {
    Declaration,  // the file's own: SPECTRAL_NORM, or CxF3 (reflectance factors by definition)
    Caller,       // Options::scale, for a file that declares none
    DataRange,    // the largest value of the first samples, for a file that declares none
};

// The scale a file's values are read with, and why.
struct ScaleDecision {
    // The written values divided by this are reflectance factors: 100 for
    // percent, 1 for factors, or the file's SPECTRAL_NORM.
    double divisor = 1.0;
    ScaleSource source = ScaleSource::DataRange;
    // One sentence for the user, e.g. "percent: the largest value of the 5
    // samples is 104.28, above 2".
    std::string note;
};

// How a file is to be read.
struct Options {
    Format format = Format::Automatic;
    // Used when the file declares no scale; without it the data's range decides.
    std::optional<Scale> scale;
    // CxF3: the colour specification whose spectra are read, by its Id or by
    // the measurement condition it names (M0, M1, M2, M3). Needed only when
    // the objects carry spectra under more than one.
    std::string colorSpecification;
    // False for values that are not reflectance (light-source power, an
    // illuminant): no scale is decided or warned about, the divisor is 1 and
    // the source Caller.
    bool reflectance = true;
    // The name messages use for the file; by default the path as given, and
    // "standard input" for "-". Readers over a stream have no path.
    std::string displayName;
    // Threads that parse the data rows of a one-spectrum-per-row CSV file at
    // once, in pieces cut at line ends: 1 for the calling thread alone, 0 for
    // every core. Samples, warnings and faults are the same whatever the count.
    std::size_t threads = 1;
};

// What is known of a file once it is open.
struct FileInfo {
    std::string path;  // as messages name it
    Format format = Format::Csv;
    std::vector<double> wavelengths;  // nm, strictly ascending; every sample has one value per entry
    // The scale the file declares, when it declares one: its SPECTRAL_NORM,
    // or 1 for CxF3.
    std::optional<double> declaredDivisor;
    ScaleDecision scale;
    // CxF3: the colour specifications under which objects carry spectra (by
    // Id, in file order), and the one read.
    std::vector<std::string> colorSpecifications;
    std::string colorSpecification;
};

// One spectrum of a file.
struct Sample {
    std::string id;    // SAMPLE_ID or the object's Id; the sample's position in the file when it has none
    std::string name;  // SAMPLE_NAME (ArgyllCMS: SAMPLE_LOC when there is no SAMPLE_NAME); may be empty
    std::size_t position = 0;     // 1-based count of the sample in the file
    std::size_t line = 0;         // 1-based line where the sample starts (0 when unknown)
    std::size_t column = 0;       // CSV with one spectrum per column: the 1-based column; else 0
    std::size_t objectIndex = 0;  // CxF3: the 1-based index of its cc:Object; else 0
    std::vector<double> values;   // as written, parallel to FileInfo::wavelengths
};

// A fault in a file or in reading it.
class ReadError : public std::runtime_error {
public:
    // `line` 0 and an empty `sample` leave that part out of what().
    ReadError(std::string file, std::size_t line, std::string sample, std::string message);

    const std::string& File() const noexcept { return file_; }
    std::size_t Line() const noexcept { return line_; }
    // The sample as messages name it, "'A3'" (its id quoted), or "" when the fault is not in a sample.
    const std::string& SampleText() const noexcept { return sample_; }
    // The fault alone, without file, line and sample.
    const std::string& Message() const noexcept { return message_; }
    // what(): "FILE: line N, sample 'S': MESSAGE", the absent parts left out.

private:
    std::string file_;
    std::size_t line_;
    std::string sample_;
    std::string message_;
};

// The bounds every reader keeps; a file beyond one is refused with a message.
struct Limits {
    static constexpr std::size_t kLongestLine = std::size_t{1} << 20;         // bytes, without the line ending
    static constexpr std::size_t kMostFields = 4096;                          // fields of a table or CSV line
    static constexpr std::size_t kMostWavelengths = 1024;                     // spectral fields of a file
    static constexpr std::size_t kMostTables = 255;                           // tables of a CGATS file
    static constexpr std::size_t kLongestString = 4096;                       // bytes of a quoted string or name
    static constexpr std::size_t kLargestDocument = std::size_t{64} << 20;    // bytes of a CxF3 document
    static constexpr std::size_t kScaleLookahead = 4096;                      // samples the data-range scale looks at
    static constexpr double kLargestValue = 1e30;                             // magnitude of a value
};

// A file of spectra, read sample by sample.
class Reader {
public:
    // Opens a file ("-" is standard input) and reads its header. Directories,
    // FIFOs and devices are refused without waiting for them (standard input
    // may be a pipe). ReadError when the file cannot be read as spectra.
    explicit Reader(const std::string& path, const Options& options = {});
    // Reads from a stream the caller keeps alive while the reader is in use.
    Reader(std::istream& input, const Options& options = {});
    // Reads from bytes the caller keeps alive while the reader is in use.
    Reader(const char* data, std::size_t size, const Options& options = {});
    ~Reader();
    Reader(Reader&&) noexcept;
    Reader& operator=(Reader&&) noexcept;

    const FileInfo& Info() const;

    // Changes Options::threads for the samples not yet read.
    void SetThreads(std::size_t threads);

    // Replaces the content of `samples` with the next samples of the file, at
    // most `maxSamples` of them; returns how many (0 at the end of the file).
    // ReadError on a fault; the reader is unusable after one.
    std::size_t ReadChunk(std::vector<Sample>& samples, std::size_t maxSamples);

    // Every warning so far, each a full message naming the file (and line and
    // sample where it has one). Those about the file as a whole are there after
    // opening; reading adds those about later samples (a name with invalid
    // UTF-8, a value that contradicts the declared scale).
    const std::vector<std::string>& Warnings() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Wavelengths start, start + step, ..., end in nm.
struct Grid {
    double start;
    double end;
    double step;
    std::size_t Points() const;
};

// The 36 bands of the colour calculations, and the 97 of a user illuminant.
inline constexpr Grid kReflectanceGrid{380.0, 730.0, 10.0};
inline constexpr Grid kUserIlluminantGrid{300.0, 780.0, 5.0};

// Where each point of a grid is among a file's wavelengths. Values are picked,
// never interpolated: a file that lacks a point is refused.
class GridSelection {
public:
    // ReadError naming the file and what it covers ("400 to 700 nm in 10 nm
    // steps (31 values)") when a grid point is missing. `purpose` names what
    // needs the grid in that message, e.g. "a reflectance spectrum".
    GridSelection(const FileInfo& info, const Grid& grid, const std::string& purpose);

    std::size_t Points() const { return columns_.size(); }

    // Writes Points() values of the sample, each divided by `divisor`, to
    // `values`. ReadError naming the sample when a value leaves float's range.
    void Pick(const Sample& sample, double divisor, float* values) const;

private:
    std::string path_;
    std::vector<std::size_t> columns_;
    std::vector<double> wavelengths_;
};

// What the wavelengths of a file cover, for messages: "400 to 700 nm in 10 nm steps (31 values)".
std::string DescribeCoverage(const std::vector<double>& wavelengths);

// The wavelength a field name stands for, or nothing when the name is not
// spectral. Letter case is ignored; the spellings are SPECTRAL_NM380,
// SPECTRAL_NM_380, SPECTRAL_380, SPEC_380, NM380, nm_380, R380, 380, 380nm and "380 nm".
std::optional<double> WavelengthOfFieldName(const std::string& fieldName);

// Makes a name safe for every output: each byte that is not part of
// well-formed UTF-8 (overlong forms, surrogates, code points above U+10FFFF
// and cut sequences included), and every control character (C0, DEL, C1),
// becomes U+FFFD, so that the replacement shows where something was. True
// when anything was replaced. The readers apply it to every id and name.
bool ReplaceInvalidText(std::string& text);

// A user illuminant: the one distribution of a file (CSV, CGATS, ...) at 300,
// 305, ..., 780 nm, as written (relative power, no scale applied); 97 finite
// values. ReadError otherwise. Whether the values are power a light can have
// (none negative, not all zero) is the host layer's rule:
// spektrel_host_check_user_illuminant() in spektrel_host.h.
std::vector<float> ReadUserIlluminant(const std::string& path, const Options& options = {});

}  // namespace spektrel::readers

#endif
