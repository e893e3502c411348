#include "command_support.h"

#include <CLI/CLI.hpp>

#include <algorithm>

#include "common/diagnostics.h"
#include "common/errors.h"
#include "common/illuminants.h"
#include "common/text.h"
#include "io/file_io.h"
#include "library/exports.h"
#include "library/result_codes.h"
#include "spektrel.h"

namespace spektrel::cli {

// --format, --output, --quiet.
void AddOutputOptions(CLI::App& command, OutputOptions& output) {
    command.add_option("--format", output.format, "Output format: table, csv, json or cgats")
        ->capture_default_str();
    command.add_option("-o,--output", output.output, "Write the results to FILE instead of standard output");
    command.add_flag("-q,--quiet", output.quiet, "No progress lines or notes on standard error (warnings and errors stay)");
}

// --illuminant, --observer, --user-illuminant, --scale.
void AddColorimetryOptions(CLI::App& command, ColorimetryOptions& colorimetry) {
    command.add_option("--illuminant", colorimetry.illuminant, "Illuminant: " + IlluminantNames())
        ->capture_default_str();
    command.add_option("--observer", colorimetry.observer, "Standard observer in degrees: 2 or 10")
        ->capture_default_str();
    command.add_option(
        "--user-illuminant", colorimetry.userIlluminantFile,
        "Spectral power of the USER illuminant: 97 values, 300 to 780 nm in 5 nm steps (CSV or CGATS)");
}

// --scale, --color-specification
void AddInputOptions(CLI::App& command, InputOptions& input) {
    command.add_option("--scale", input.scale,
                       "Reflectance values are in percent or factor (1.0 = perfect white), for files that do "
                       "not declare their scale; without it the values' range decides, file by file");
    command.add_option("--color-specification,--colour-specification", input.colorSpecification,
                       "CxF3 files with spectra under several colour specifications: the one to read, by its "
                       "Id or its measurement condition (M0, M1, M2, M3)");
}

// The scale name is checked before any file is read.
SpectraOptions ResolveInput(const InputOptions& input) {
    return SpectraOptions{ParseValueScale(input.scale), input.colorSpecification};
}

// --threads
void AddThreadsOption(CLI::App& command, int& threads) {
    command.add_option("--threads", threads, "Threads to compute on: 0 for all cores, 1 for one")
        ->capture_default_str();
}

// Any count from 0 up; the batch library spreads small chunks over fewer threads itself.
Threads ResolveThreads(int threads) {
    if (threads < 0) throw UsageError("--threads: " + std::to_string(threads) + " is not 0 or more");
    return Threads{threads};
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
void RegisterUserIlluminantIfNeeded(const Colorimetry& colorimetry) {
    if (colorimetry.illuminant != SPEKTREL_ILLUMINANT_USER) return;
    const IlluminantSpd illuminant = ReadUserIlluminant(colorimetry.userIlluminantFile);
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

// Output, then the exit status that the sample errors call for.
int FinishRun(const ResultTable& table, const OutputOptions& output) {
    WriteOutput(output.output, FormatResults(table, ParseOutputFormat(output.format)));
    diagnostics().FinishSampleErrors();
    return diagnostics().HadSampleErrors() ? kExitDataError : kExitSuccess;
}

// The rest of the rows, then the whole output.
int FinishRun(ResultOutput& output, ResultTable& table) {
    output.Finish(table);
    diagnostics().FinishSampleErrors();
    return diagnostics().HadSampleErrors() ? kExitDataError : kExitSuccess;
}

// Counts are all that is known while a file streams.
void ReportProgress(const SpectraFile& file, bool atEnd) {
    constexpr std::size_t kProgressStep = 100000;
    constexpr std::size_t kProgressThreshold = 10000;
    const std::size_t done = file.SamplesRead();
    if (atEnd) {
        if (done >= kProgressThreshold) {
            diagnostics().Progress(file.Name() + ": " + std::to_string(done) + " spectra in all");
        }
        return;
    }
    if (done / kProgressStep != (done - std::min(done, kChunkSamples)) / kProgressStep) {
        diagnostics().Progress(file.Name() + ": " + std::to_string(done / kProgressStep * kProgressStep) +
                               " spectra so far");
    }
}

}  // namespace spektrel::cli
