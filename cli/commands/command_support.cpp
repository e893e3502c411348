#include "command_support.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "common/diagnostics.h"
#include "common/errors.h"
#include "common/illuminants.h"
#include "common/text.h"
#include "io/file_io.h"
#include "library/exports.h"
#include "library/result_codes.h"
#include "spektrel.h"
#include "spektrel_host.h"
#include "spektrel_host.h"

namespace spektrel::cli {

// An empty -o (a script's unset variable, -o "$OUT") would otherwise mean
// standard output, and the file the script expects would never be written.
void RefuseEmptyOutputName(CLI::Option& option) {
    option.check(CLI::Validator(
        [](std::string& value) {
            return value.empty() ? std::string("an empty file name; name a file, or - for standard output")
                                 : std::string();
        },
        ""));
}

// --format, --output, --quiet.
void AddOutputOptions(CLI::App& command, OutputOptions& output) {
    command.add_option("--format", output.format, "Output format: table, csv, json or cgats")
        ->capture_default_str();
    RefuseEmptyOutputName(
        *command.add_option("-o,--output", output.output, "Write the results to FILE instead of standard output"));
    command.add_flag("-q,--quiet", output.quiet,
                     "No progress lines or notes on standard error (warnings and errors stay)");
}

// --illuminant, --observer, --user-illuminant.
void AddColorimetryOptions(CLI::App& command, ColorimetryOptions& colorimetry) {
    command.add_option("--illuminant", colorimetry.illuminant, "Illuminant: " + IlluminantNames())
        ->capture_default_str();
    command.add_option("--observer", colorimetry.observer, "Standard observer in degrees: 2 or 10")
        ->capture_default_str();
    command.add_option(
        "--user-illuminant", colorimetry.userIlluminantFile,
        "Spectral power of the USER illuminant (CSV or CGATS), resampled onto 300 to 780 nm in 5 nm steps");
}

// files...: every format the readers know, and standard input.
void AddSpectraFiles(CLI::App& command, std::vector<std::string>& files) {
    command.add_option("files", files,
                       "Spectra files: CGATS.17, ArgyllCMS .ti3 or .sp, CSV or CxF3; - for standard input")
        ->required();
}

// --scale, --color-specification
void AddInputOptions(CLI::App& command, InputOptions& input) {
    command.add_option("--scale", input.scale,
                       "Reflectance values are in percent or factor (1.0 = perfect white), for files that do "
                       "not declare their scale; without it the values' range decides, file by file");
    command.add_option("--color-specification,--colour-specification", input.colorSpecification,
                       "CxF3 files with spectra under several colour specifications: the one to read, by its "
                       "Id or its measurement condition (M0, M1, M2, M3)");
    command.add_option("--resample", input.resample,
                       "How spectra on a finer grid (5 nm, 1 nm) reach the 10 nm bands: point (the value at each "
                       "10 nm point, the default for reflectance) or band (the 10 nm triangular band, the default "
                       "for light sources); coarser or uneven grids are always interpolated");
    command.add_option("--extend", input.extend,
                       "The most nm by which a file's range is extended to 380 or 730 nm with its nearest value")
        ->capture_default_str();
}

// Names and numbers are checked before any file is read.
SpectraOptions ResolveInput(const InputOptions& input, Threads threads) {
    SpectraOptions options{ParseValueScale(input.scale), input.colorSpecification, std::nullopt, input.extend};
    if (EqualsIgnoreCase(input.resample, "point")) {
        options.resample = readers::ResampleRule::Point;
    } else if (EqualsIgnoreCase(input.resample, "band")) {
        options.resample = readers::ResampleRule::Band;
    } else if (!input.resample.empty()) {
        throw UsageError("--resample: unknown value " + Quoted(input.resample) + "; use point or band");
    }
    if (!(input.extend >= 0.0) || !(input.extend <= 400.0)) {
        throw UsageError("--extend: " + readers::ShortNumber(input.extend) + " is not a count of nm from 0 to 400");
    }
    options.threads = static_cast<std::size_t>(threads.count);
    return options;
}

// --threads
void AddThreadsOption(CLI::App& command, int& threads) {
    command.add_option("--threads", threads, "Threads to compute on: 0 for all cores, 1 for one")
        ->capture_default_str();
}

// The order is the one help lists them in.
void AddSpectraRunOptions(CLI::App& command, ColorimetryOptions& colorimetry, InputOptions& input, int& threads,
                          OutputOptions& output) {
    AddColorimetryOptions(command, colorimetry);
    AddInputOptions(command, input);
    AddThreadsOption(command, threads);
    AddOutputOptions(command, output);
}

// Any count from 0 up; the batch library spreads small chunks over fewer threads itself.
Threads ResolveThreads(int threads) {
    if (threads < 0) throw UsageError("--threads: " + std::to_string(threads) + " is not 0 or more");
    return Threads{threads};
}

// --status
void AddDensityStatusOption(CLI::App& command, int& status) {
    command.add_option("--status", status, "Density status, 0 to 4")->capture_default_str();
}

// The statuses the density export knows, by the host rule.
int32_t ResolveDensityStatus(int status) {
    if (spektrel_host_density_status_valid(status) != 1) {
        throw UsageError("--status: " + std::to_string(status) + " is not a status from 0 to 4");
    }
    return status;
}

// Illuminant and observer as people write them.
std::string Colorimetry::Label() const {
    return IlluminantName(illuminant) + "/" + ObserverDegrees(observer) + "°";
}

// Output format names.
OutputFormat ParseOutputFormat(const std::string& name) {
    if (EqualsIgnoreCase(name, "table")) return OutputFormat::Table;
    if (EqualsIgnoreCase(name, "csv")) return OutputFormat::Csv;
    if (EqualsIgnoreCase(name, "json")) return OutputFormat::Json;
    if (EqualsIgnoreCase(name, "cgats")) return OutputFormat::Cgats;
    throw UsageError("--format: unknown value " + Quoted(name) + "; use table, csv, json or cgats");
}

// Value scale names.
std::optional<ValueScale> ParseValueScale(const std::string& name) {
    if (name.empty()) return std::nullopt;
    if (EqualsIgnoreCase(name, "percent")) return ValueScale::Percent;
    if (EqualsIgnoreCase(name, "factor")) return ValueScale::Factor;
    throw UsageError("--scale: unknown value " + Quoted(name) + "; use percent or factor");
}

// Command-line checks only; files are read later.
Colorimetry ResolveColorimetry(const ColorimetryOptions& options) {
    Colorimetry colorimetry;
    colorimetry.illuminant = IlluminantByName(options.illuminant);
    colorimetry.observer = ObserverByDegrees(options.observer);
    colorimetry.userIlluminantFile = options.userIlluminantFile;
    if (colorimetry.illuminant == SPEKTREL_ILLUMINANT_USER && options.userIlluminantFile.empty()) {
        throw UsageError("--illuminant USER needs --user-illuminant FILE");
    }
    if (colorimetry.illuminant != SPEKTREL_ILLUMINANT_USER && !options.userIlluminantFile.empty()) {
        throw UsageError("--user-illuminant is used only with --illuminant USER");
    }
    return colorimetry;
}

// _RegUserIlluminant with the distribution of the file.
void RegisterUserIlluminantIfNeeded(const Colorimetry& colorimetry, const SpectraOptions& input) {
    if (colorimetry.illuminant != SPEKTREL_ILLUMINANT_USER) return;
    const IlluminantSpd illuminant = ReadUserIlluminant(colorimetry.userIlluminantFile, input);
    const ResultCode code = RegisterUserIlluminant(illuminant);
    if (code != RESULT_OK) {
        throw DataError(colorimetry.userIlluminantFile + ": " + DescribeCall("_RegUserIlluminant", code));
    }
}

// The identifying columns every result carries.
SampleColumns AddSampleColumns(ResultTable& table, bool withFile) {
    SampleColumns columns;
    columns.withFile = withFile;
    if (withFile) columns.file = table.AddColumn("FILE", "File", false);
    columns.id = table.AddColumn("SAMPLE_ID", "Id", false);
    columns.name = table.AddColumn("SAMPLE_NAME", "Name", false);
    return columns;
}

// Copies a spectrum's identity into a row.
void SetSampleCells(ResultTable& table, const SampleColumns& columns, std::size_t row,
                    const SampleIdentity& sample) {
    if (columns.withFile) table.SetText(row, columns.file, sample.file);
    table.SetText(row, columns.id, sample.id);
    table.SetText(row, columns.name, sample.name);
}

namespace {

// The exit status that the sample errors call for, once the results are out.
int SampleErrorStatus() {
    diagnostics().FinishSampleErrors();
    diagnostics().FinishFiles();
    return diagnostics().HadSampleErrors() || diagnostics().HadFileErrors() ? kExitDataError : kExitSuccess;
}

}  // namespace

// Parametric factors "a:b" or "a:b:c" (':' or ','), each positive and finite
// by the host rule of the formula.
DeltaEFactors ParseDeltaEFactors(const std::string& text, int32_t formula, int count, const char* option) {
    std::string normalised = text;
    for (char& c : normalised) c = c == ',' ? ':' : c;
    const std::vector<std::string> parts = Split(normalised, ':');
    std::array<float, 3> values{1.0f, 1.0f, 1.0f};
    bool ok = static_cast<int>(parts.size()) == count;
    for (std::size_t i = 0; ok && i < parts.size(); ++i) {
        const std::optional<double> value = ParseDecimal(parts[i]);
        ok = value.has_value();
        if (ok) values[i] = static_cast<float>(*value);
    }
    if (!ok) {
        throw UsageError(std::string(option) + ": " + Quoted(text) + " is not " +
                         (count == 2 ? "l:c" : "kL:kC:kH") + " with positive numbers");
    }
    char message[256];
    if (spektrel_host_check_delta_e_factors(formula, values[0], values[1], values[2], message, sizeof message) !=
        SPEKTREL_HOST_ACCEPTED) {
        throw UsageError(std::string(option) + ": " + Quoted(text) + ": " + message);
    }
    return DeltaEFactors{values[0], values[1], values[2]};
}

void AddDeltaEFactorOptions(CLI::App& command, DeltaEFactorOptions& factors) {
    command.add_option("--cmc", factors.cmc, "CMC factors l:c")->capture_default_str();
    command.add_option("--cie94", factors.cie94, "CIE94 factors kL:kC:kH")->capture_default_str();
    command.add_option("--ciede2000", factors.ciede2000, "CIEDE2000 factors kL:kC:kH")->capture_default_str();
}

DeltaEFactorSet ResolveDeltaEFactors(const DeltaEFactorOptions& factors) {
    return {ParseDeltaEFactors(factors.cmc, DELTA_E_CMC, 2, "--cmc"),
            ParseDeltaEFactors(factors.cie94, DELTA_E_CIE94, 3, "--cie94"),
            ParseDeltaEFactors(factors.ciede2000, DELTA_E_CIEDE2000, 3, "--ciede2000")};
}

// Factors for a heading: "2:1".
std::string DeltaEFactorText(const DeltaEFactors& factors, int count) {
    std::string text = ShortestFloat(factors.kL) + ":" + ShortestFloat(factors.kC);
    if (count == 3) text += ":" + ShortestFloat(factors.kH);
    return text;
}

// A failed file's rows are discarded from the mark taken before it.
void ForEachFile(const std::vector<std::string>& files, ResultOutput& output, ResultTable& table,
                 const std::function<void(const std::string&)>& read) {
    ResultOutput::Mark mark;
    ForEachFile(
        files, read, [&] { mark = output.MarkRows(table); }, [&] { output.DiscardSince(mark, table); });
}

void ForEachFile(const std::vector<std::string>& arguments, const std::function<void(const std::string&)>& read,
                 const std::function<void()>& mark, const std::function<void()>& discard,
                 const std::function<bool(const std::string&)>& isFile) {
    std::size_t files = 0;
    for (const std::string& argument : arguments) files += !isFile || isFile(argument) ? 1 : 0;
    for (const std::string& argument : arguments) {
        if (files < 2 || (isFile && !isFile(argument))) {
            read(argument);
            continue;
        }
        mark();
        try {
            read(argument);
            diagnostics().FileRead();
        } catch (const OutputError&) {
            throw;
        } catch (const CalibrationNotUpdatedError&) {
            throw;
        } catch (const DataError& error) {
            discard();
            diagnostics().FileFailed(error.what());
        }
    }
}

// Output, then the exit status.
int FinishRun(const ResultTable& table, const OutputOptions& output) {
    return FinishRunWithText(output.output, FormatResults(table, ParseOutputFormat(output.format)));
}

int FinishRunWithText(const std::string& path, const std::string& text) {
    WriteOutput(path, text);
    return SampleErrorStatus();
}

// The rest of the rows, then the whole output.
int FinishRun(ResultOutput& output, ResultTable& table) {
    output.Finish(table);
    return SampleErrorStatus();
}

namespace {

// Reads the chunks of a file on one thread of its own, one request at a
// time; the same thread throughout, so that the reader's allocations stay
// with one thread.
class ChunkReader {
public:
    explicit ChunkReader(SpectraFile& file) : file_(file), thread_([this] { Serve(); }) {}
    ~ChunkReader() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;

    // Starts reading the next chunk into `chunk`.
    void Request(SpectraChunk& chunk) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            target_ = &chunk;
            answered_ = false;
        }
        changed_.notify_all();
    }

    // Whether the requested chunk holds spectra; the file's fault is thrown here.
    bool Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return answered_; });
        if (error_) std::rethrow_exception(error_);
        return got_;
    }

private:
    void Serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stopping_ || target_ != nullptr; });
            if (stopping_) return;
            SpectraChunk* chunk = target_;
            target_ = nullptr;
            lock.unlock();
            bool got = false;
            std::exception_ptr error;
            try {
                got = file_.Next(*chunk);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            got_ = got;
            error_ = error;
            answered_ = true;
            changed_.notify_all();
            // After a fault or the end nothing more is read.
            if (error || !got) {
                changed_.wait(lock, [this] { return stopping_; });
                return;
            }
        }
    }

    SpectraFile& file_;
    std::mutex mutex_;
    std::condition_variable changed_;
    SpectraChunk* target_ = nullptr;
    bool answered_ = false;
    bool got_ = false;
    bool stopping_ = false;
    std::exception_ptr error_;
    std::thread thread_;  // last, so that it starts with everything above in place
};

}  // namespace

// Two chunks: one being processed here, one being read on the reader's thread.
void ForEachChunk(SpectraFile& file, const std::function<void(const SpectraChunk&)>& process) {
    constexpr std::size_t kProgressStep = 100000;
    constexpr std::size_t kProgressThreshold = 10000;
    SpectraChunk chunks[2];
    std::size_t current = 0;
    std::size_t done = 0;
    ChunkReader reader(file);
    reader.Request(chunks[current]);
    while (reader.Wait()) {
        reader.Request(chunks[1 - current]);
        process(chunks[current]);
        // Counts are all that is known while a file streams.
        const std::size_t before = done;
        done += chunks[current].Size();
        if (done / kProgressStep != before / kProgressStep) {
            diagnostics().Progress(file.Name() + ": " + std::to_string(done / kProgressStep * kProgressStep) +
                                   " spectra so far");
        }
        current = 1 - current;
    }
    if (done >= kProgressThreshold)
        diagnostics().Progress(file.Name() + ": " + std::to_string(done) + " spectra in all");
}

std::string InputNames(const std::vector<std::string>& files) {
    // A run over a folder would otherwise give a title of thousands of names:
    // unreadable in a table, and above the 4,096 bytes of a CGATS string, so
    // that the tool's own CGATS output could not be read back. Past a short
    // list the title counts the files and names the first and the last; the
    // File column names each row's file.
    constexpr std::size_t kLongestList = 240;
    std::vector<std::string> names;
    names.reserve(files.size());
    for (const std::string& file : files) names.push_back(file == "-" ? "standard input" : file);
    std::string all = Join(names, ", ");
    if (names.size() <= 1 || all.size() <= kLongestList) return all;
    std::string summary = std::to_string(names.size()) + " files, " + names.front() + " to " + names.back();
    if (summary.size() <= kLongestList) return summary;
    return std::to_string(names.size()) + " files";
}

}  // namespace spektrel::cli
