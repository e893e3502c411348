// Measurement files of spectra: CGATS.17 / ISO 28178, ArgyllCMS .ti3 and .sp,
// CSV and CxF3, read as a stream of samples with their ids, names, source
// positions and one value per declared wavelength.
//
// Every input is treated as hostile: a fault is a ReadError naming the file,
// the line and the sample; lines, fields, tables, strings and documents are
// bounded; nothing a file names (an include directive, a DTD, an entity) is
// ever opened. CGATS, ArgyllCMS and row-per-spectrum CSV files are read in
// chunks, so memory does not grow with the number of samples; a CxF3 document
// is parsed as a stream, its spectra kept compactly until its end (at most
// 4 times its size plus 64 MiB), and a column-per-spectrum CSV file is held
// whole, within the limits below. Files are UTF-8 or UTF-16 (CGATS,
// ArgyllCMS and CSV decoded to UTF-8 a block at a time, CxF3 by its XML
// parser); UTF-32 and binary data are refused by name.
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
    std::size_t declaredDivisorLine = 0;  // the line of the SPECTRAL_NORM keyword; 0 when none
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

// How a file's spectra are brought onto a computation's grid. Every rule is
// a fixed weighting of the file's own values, decided once per file from its
// wavelengths, so the file's values stay as written beside the result.
enum class ResampleRule {
    // The value at each grid point: a grid whose step divides the grid's and
    // whose points include the grid's (5 nm, 1 nm). The accepted reading of
    // smooth reflectance.
    Point,
    // The triangular band of the grid's step around each grid point (on 5 nm
    // data for a 10 nm grid: 1/4 v(l-5) + 1/2 v(l) + 1/4 v(l+5); in general
    // weights falling linearly to zero one grid step away, summing to one). It
    // keeps the power of emission lines between grid points: the reading of
    // light sources and illuminants.
    Band,
    // Interpolation for grids coarser than the grid's step (up to
    // kLargestStep), offset from it, or uneven: cubic Lagrange through the
    // four measured wavelengths nearest each grid point (CIE 167, ASTM E2022)
    // for reflectance, linear between the two nearest for power (a cubic
    // dips below zero beside an emission line).
    Interpolation,
};

// How a file's spectra are to be resampled.
struct ResampleOptions {
    // Point or Band, for a finer grid; none for the kind's default (Point for
    // reflectance, Band for power). A coarser, offset or uneven grid is always
    // interpolated, whatever is asked.
    std::optional<ResampleRule> rule;
    // The values are spectral power (a light source, an illuminant), not reflectance.
    bool power = false;
    // The most nm by which the file's range may be extended at either end,
    // each missing grid point taking the nearest measured value (CIE 15).
    double extend = 30.0;

    // The largest gap between measured wavelengths that is interpolated over.
    static constexpr double kLargestStep = 20.0;
};

// Brings spectra with a file's wavelengths onto a grid: the rule chosen for
// the file, the grid points extended beyond its range, and a note that says
// so. Wavelengths beyond the grid are not used, except as nodes of the
// interpolation next to the grid's ends.
class Resampler {
public:
    // ReadError naming the file, what its wavelengths are and, where one
    // exists, the option that would accept them: a gap above kLargestStep
    // between the wavelengths the grid needs, wavelengths out of order or
    // repeated, a range that needs more extension than options.extend
    // (--extend N). `purpose` names what needs the grid in messages, e.g.
    // "a reflectance spectrum".
    Resampler(const FileInfo& info, const Grid& grid, const ResampleOptions& options, const std::string& purpose);

    std::size_t Points() const { return starts_.size() - 1; }
    const Grid& Target() const { return grid_; }
    ResampleRule Rule() const { return rule_; }
    // The grid wavelengths outside the file's range, which take the value
    // nearest them; ascending, empty when the file covers the grid.
    const std::vector<double>& Extended() const { return extended_; }
    // One sentence for the user, without the file's name: its grid, the rule
    // and the wavelengths extended or not used, e.g. "5 nm steps from 380 to
    // 780 nm (81 values) read on 380 to 730 nm in 10 nm steps by the value at
    // each 10 nm point; 740 to 780 nm not used". Empty when the file's
    // values are the grid's as written (the same step and the grid covered).
    const std::string& Note() const { return note_; }

    // Writes Points() values of the sample, each divided by `divisor`, to
    // `values`. ReadError naming the sample when it has the wrong count of
    // values or a result leaves float's range.
    void Apply(const Sample& sample, double divisor, float* values) const;

    // The weights: grid point i is the sum over k in [starts[i], starts[i+1])
    // of weights[k] times the file's value at columns[k].
    const std::vector<std::size_t>& Starts() const { return starts_; }
    const std::vector<std::size_t>& Columns() const { return columns_; }
    const std::vector<double>& Weights() const { return weights_; }

private:
    std::string path_;
    Grid grid_;
    ResampleRule rule_ = ResampleRule::Point;
    std::size_t wavelengthCount_ = 0;
    std::vector<std::size_t> starts_{0};
    std::vector<std::size_t> columns_;
    std::vector<double> weights_;
    std::vector<double> extended_;
    std::string note_;
};

// The rule's name in notes and options: "point", "band", "interpolation".
const char* RuleName(ResampleRule rule);

// One colour of a file given as CIELAB rather than as a spectrum.
struct LabSample {
    std::string id;    // SAMPLE_ID (CSV: its id column); the sample's position in the file when it has none or it is empty
    std::string name;  // SAMPLE_NAME (CGATS: SAMPLE_LOC when there is no SAMPLE_NAME); may be empty
    std::size_t position = 0;  // 1-based count of the sample in the file
    std::size_t line = 0;      // 1-based line where the sample starts
    double lab[3] = {0.0, 0.0, 0.0};  // L*, a*, b* as written, each finite
};

// A file of CIELAB colours, as QC software exports its standards, read
// sample by sample:
// - CGATS: the first table whose data format has LAB_L, LAB_A and LAB_B;
// - CSV (a file the reader of spectra would read as CSV, or Options::format
//   Csv): one colour per row under a header whose columns are L*, a*, b*,
//   written LAB_L, L*, CIE L* or CIELAB L* in any letter case, each
//   optionally followed by a bracketed qualifier ("L* (D65/10)"), or the
//   letters L, a, b when all three are there; ids and names under the
//   headings the CSV reader of spectra knows (SAMPLE_ID, ID, SAMPLE_NAME,
//   NAME, ...). Separators, quotes and a decimal comma as that reader reads them.
// A file with spectral fields or columns is a file of spectra (Reader), never
// this. ReadError naming file, line and sample on a fault.
class LabReader {
public:
    explicit LabReader(const std::string& path, const Options& options = {});
    // Reads from bytes the caller keeps alive while the reader is in use.
    LabReader(const char* data, std::size_t size, const Options& options = {});
    ~LabReader();
    LabReader(LabReader&&) noexcept;
    LabReader& operator=(LabReader&&) noexcept;

    // The next colour into `sample`; false at the end of the table.
    bool Next(LabSample& sample);
    // The file as messages name it.
    const std::string& Name() const;
    // Every warning so far, each a full message naming the file, line and sample.
    const std::vector<std::string>& Warnings() const;

    // Whether the file at `path` is such a file: CGATS whose first table
    // with a data format has LAB_L, LAB_A and LAB_B and no spectral field, or
    // CSV whose header names L*, a* and b* and no spectral column.
    // False for standard input ("-", which cannot be read twice) and for any
    // file that cannot be read (the reader of spectra then says why).
    static bool Holds(const std::string& path);

private:
    struct State;
    std::unique_ptr<State> state_;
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

// A user illuminant: the one distribution of a file (CSV, CGATS, ...) on 300,
// 305, ..., 780 nm (relative power, no scale applied), resampled as power
// (`resample.power` is set): 97 finite values. ReadError otherwise. Whether
// the values are power a light can have (none negative, not all zero) is the
// host layer's rule: spektrel_host_check_user_illuminant() in spektrel_host.h.
// `note` receives the resampling's note.
std::vector<float> ReadUserIlluminant(const std::string& path, const Options& options = {},
                                      const ResampleOptions& resample = {}, std::string* note = nullptr);

}  // namespace spektrel::readers

#endif
