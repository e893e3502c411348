// What the spectra commands share: output options, the illuminant and
// observer, the sample columns and the end of a run.
#ifndef SPEKTREL_CLI_COMMAND_SUPPORT_H
#define SPEKTREL_CLI_COMMAND_SUPPORT_H

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/diagnostics.h"
#include "io/result_output.h"
#include "io/result_table.h"
#include "io/spectra_input.h"
#include "library/exports.h"

namespace CLI {
class App;
class Option;
}

namespace spektrel::cli {

// --format, --output, --quiet as given on the command line.
struct OutputOptions {
    std::string format = "table";
    std::string output;  // empty: stdout
    bool quiet = false;
};

// --illuminant, --observer, --user-illuminant as given.
struct ColorimetryOptions {
    std::string illuminant = "D65";
    std::string observer = "10";
    std::string userIlluminantFile;
};

// --scale, --color-specification, --resample and --extend as given.
struct InputOptions {
    std::string scale;  // empty: each file's declaration, else its data's range
    std::string colorSpecification;
    std::string resample;  // empty: each kind's rule (point for reflectance, band for light sources)
    double extend = readers::ResampleOptions{}.extend;
};

// The run of a parsed command that needs nothing but its options: --quiet is
// applied first, so that every message of the run follows it, then `run`.
template <typename Options>
std::function<int()> QuietRun(std::shared_ptr<Options> options, int (*run)(const Options&)) {
    return [options, run] {
        diagnostics().SetQuiet(options->output.quiet);
        return run(*options);
    };
}

// Makes an -o option refuse an empty value: a file name, or - for standard output.
void RefuseEmptyOutputName(CLI::Option& option);

// Adds --format, --output and --quiet to a command.
void AddOutputOptions(CLI::App& command, OutputOptions& output);

// Adds --illuminant, --observer and --user-illuminant to a command.
void AddColorimetryOptions(CLI::App& command, ColorimetryOptions& colorimetry);

// Adds the required positional spectra files of a command that reads them.
void AddSpectraFiles(CLI::App& command, std::vector<std::string>& files);

// Adds --scale, --color-specification, --resample and --extend to a command that reads spectra files.
void AddInputOptions(CLI::App& command, InputOptions& input);

// The checked input options; UsageError for an unknown scale or rule, or a
// negative extension. `threads` also parse the rows of each file (a command
// without --threads reads on one).
SpectraOptions ResolveInput(const InputOptions& input, Threads threads = Threads{1});

// Adds --threads to a command that computes through the batch library.
void AddThreadsOption(CLI::App& command, int& threads);

// Adds, in this order, what every command that computes colour from spectra
// files takes after its own options: --illuminant, --observer and
// --user-illuminant, then --scale, --color-specification, --resample and
// --extend, then --threads, then --format, --output and --quiet.
void AddSpectraRunOptions(CLI::App& command, ColorimetryOptions& colorimetry, InputOptions& input, int& threads,
                          OutputOptions& output);

// The checked --threads value; UsageError for a negative count.
Threads ResolveThreads(int threads);

// Adds --status to a command that computes densities.
void AddDensityStatusOption(CLI::App& command, int& status);

// The checked --status value; UsageError outside 0 to 4.
int32_t ResolveDensityStatus(int status);

// The checked selection: library ids and what to call them.
struct Colorimetry {
    int32_t illuminant = 3;
    int32_t observer = 1;
    std::string userIlluminantFile;
    // "D65/10°"
    std::string Label() const;
};

// --cmc, --cie94, --ciede2000 as given.
struct DeltaEFactorOptions {
    std::string cmc = "2:1";
    std::string cie94 = "1:1:1";
    std::string ciede2000 = "1:1:1";
};

// The checked factors of the three parametric formulas.
struct DeltaEFactorSet {
    DeltaEFactors cmc{}, cie94{}, ciede2000{};
};

// Adds --cmc, --cie94 and --ciede2000 to a command that computes colour differences.
void AddDeltaEFactorOptions(CLI::App& command, DeltaEFactorOptions& factors);

// The three factor options checked (ParseDeltaEFactors); UsageError naming the option otherwise.
DeltaEFactorSet ResolveDeltaEFactors(const DeltaEFactorOptions& factors);

// Parametric factors of a colour-difference option, "l:c" (count 2) or
// "kL:kC:kH" (count 3), ':' or ',' between, checked by the host rule of the
// DeltaEFormula `formula`; UsageError naming `option` otherwise.
DeltaEFactors ParseDeltaEFactors(const std::string& text, int32_t formula, int count, const char* option);
// The factors as a heading writes them: "2:1", "1:1:1".
std::string DeltaEFactorText(const DeltaEFactors& factors, int count);

// table, csv, json or cgats; UsageError otherwise.
OutputFormat ParseOutputFormat(const std::string& name);
// percent or factor, nothing for ""; UsageError otherwise.
std::optional<ValueScale> ParseValueScale(const std::string& name);

// Checks names and combinations (USER needs --user-illuminant and nothing
// else takes it) without touching any file.
Colorimetry ResolveColorimetry(const ColorimetryOptions& options);

// The input files as titles name them, comma separated ("-" is "standard
// input"); a list longer than 240 bytes becomes "N files, FIRST to LAST" (or "N files").
std::string InputNames(const std::vector<std::string>& files);

// Reads and registers the user illuminant when the selection names it.
void RegisterUserIlluminantIfNeeded(const Colorimetry& colorimetry, const SpectraOptions& input = {});

// SAMPLE_ID and SAMPLE_NAME columns (and FILE when several files are read).
struct SampleColumns {
    std::size_t file = 0, id = 0, name = 0;
    bool withFile = false;
};
SampleColumns AddSampleColumns(ResultTable& table, bool withFile);
void SetSampleCells(ResultTable& table, const SampleColumns& columns, std::size_t row,
                    const SampleIdentity& sample);

// Runs `read` on every input file in turn, for a command that takes several.
// With one file its fault ends the run as before; with several, a file that
// fails (a DataError) is named with its reason, the rows it added are taken
// back, and the next file is read: the run ends with status 1 and a last
// line counting the files read and failed. Output errors end the run at once.
void ForEachFile(const std::vector<std::string>& files, ResultOutput& output, ResultTable& table,
                 const std::function<void(const std::string&)>& read);
// The same for any results: `mark` is called before each file, `discard`
// after one fails, to take back what it added. Arguments for which `isFile`
// (when given) is false (an L*,a*,b* triple) are read without counting, and
// their faults end the run.
void ForEachFile(const std::vector<std::string>& arguments, const std::function<void(const std::string&)>& read,
                 const std::function<void()>& mark, const std::function<void()>& discard,
                 const std::function<bool(const std::string&)>& isFile = nullptr);

// Writes the results and ends the run: status 1 if any sample or file failed, else 0.
int FinishRun(const ResultTable& table, const OutputOptions& output);

// The same for results already formatted (an SVG report); `path` as WriteOutput takes it.
int FinishRunWithText(const std::string& path, const std::string& text);

// The same for results written chunk by chunk.
int FinishRun(ResultOutput& output, ResultTable& table);

// Runs `process` on every chunk of the file, in order, while a second thread
// reads the next chunk: reading the text and computing and writing the
// results overlap. A fault of the file reaches the caller once the chunks
// before it are processed. Progress goes to standard error: a line at every
// 100,000 spectra and one at the end of a file of 10,000 or more.
void ForEachChunk(SpectraFile& file, const std::function<void(const SpectraChunk&)>& process);

}  // namespace spektrel::cli

#endif
