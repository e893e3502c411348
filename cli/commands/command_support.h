// What the spectra commands share: output options, the illuminant and
// observer, the sample columns and the end of a run.
#ifndef SPEKTREL_CLI_COMMAND_SUPPORT_H
#define SPEKTREL_CLI_COMMAND_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "io/result_table.h"
#include "io/spectra_input.h"

namespace CLI {
class App;
}

namespace spektrel::cli {

// --format, --output, --quiet as given on the command line.
struct OutputOptions {
    std::string format = "table";
    std::string output;  // empty: stdout
    bool quiet = false;
};

// --illuminant, --observer, --user-illuminant, --scale as given.
struct ColorimetryOptions {
    std::string illuminant = "D65";
    std::string observer = "10";
    std::string userIlluminantFile;
    std::string scale = "percent";
};

// Adds --format, --output and --quiet to a command.
void AddOutputOptions(CLI::App& command, OutputOptions& output);

// Adds --illuminant, --observer, --user-illuminant and --scale to a command.
void AddColorimetryOptions(CLI::App& command, ColorimetryOptions& colorimetry);

// The checked selection: library ids and what to call them.
struct Colorimetry {
    int32_t illuminant = 3;
    int32_t observer = 1;
    ValueScale scale = ValueScale::Percent;
    std::string userIlluminantFile;
    // "D65/10°"
    std::string Label() const;
};

// table, csv, json or cgats; UsageError otherwise.
OutputFormat ParseOutputFormat(const std::string& name);
// percent or factor; UsageError otherwise.
ValueScale ParseValueScale(const std::string& name);

// Checks names and combinations (USER needs --user-illuminant and nothing
// else takes it) without touching any file.
Colorimetry ResolveColorimetry(const ColorimetryOptions& options);

// Reads and registers the user illuminant when the selection names it.
void RegisterUserIlluminantIfNeeded(const Colorimetry& colorimetry);

// SAMPLE_ID and SAMPLE_NAME columns (and FILE when several files are read).
struct SampleColumns {
    std::size_t file = 0, id = 0, name = 0;
    bool withFile = false;
};
SampleColumns AddSampleColumns(ResultTable& table, bool withFile);
void SetSampleCells(ResultTable& table, const SampleColumns& columns, std::size_t row,
                    const Spectrum& spectrum);

// "file: sample 'A1' ('white'), line 9"
std::string SampleWhere(const Spectrum& spectrum);

// Writes the results and ends the run: status 1 if any sample failed, else 0.
int FinishRun(const ResultTable& table, const OutputOptions& output);

}  // namespace spektrel::cli

#endif
