/*
 * Adds the density subcommand to the command line and carries it out. Registration binds the
 * options to a shared struct, and RunDensity later resolves them, opens the output and walks the
 * files chunk by chunk. A chunk is computed as one batch, then turned into table rows that go to
 * the output before the next chunk is read. One table and one count of samples without density
 * span all the files, so the footnote can only be decided after the last of them.
 */
#include <CLI/CLI.hpp>

#include <array>
#include <memory>
#include <optional>

#include "io/file_io.h"
#include "commands/commands.h"
#include "common/diagnostics.h"
#include "common/errors.h"
#include "common/text.h"
#include "library/exports.h"
#include "library/result_codes.h"

namespace spektrel::cli {
namespace {

// The options of the command as given on the command line.
struct DensityCommandOptions {
    OutputOptions output;
    InputOptions input;
    std::vector<std::string> files;
    // Stays 0 unless the option sets it; RunDensity works with what ResolveDensityStatus makes of
    // it.
    int status = 0;
    int threads = 0;
};

// Red, green, blue and visual densities of one status for every spectrum.
int RunDensity(const DensityCommandOptions& options) {
    // The result is dropped: this call is for its check alone, ahead of all other work. The value
    // is parsed again for ResultOutput.
    ParseOutputFormat(options.output.format);
    const SpectraOptions input = ResolveInput(options.input, ResolveThreads(options.threads));
    const int32_t densityStatus = ResolveDensityStatus(options.status);
    const Threads threads = ResolveThreads(options.threads);
    // Has to come before ResultOutput receives the same path, so that a clash with an input is
    // refused first.
    RefuseOutputOverInputs(options.output.output, options.files);
    ResultOutput output(ParseOutputFormat(options.output.format), options.output.output);
    ResultTable table;
    table.formatThreads = threads.count;
    table.title = "Status " + std::to_string(densityStatus) + " densities of " + InputNames(options.files);
    table.keywords.emplace_back("DENSITY_STATUS", std::to_string(densityStatus));
    const SampleColumns sampleColumns = AddSampleColumns(table, options.files.size() > 1);
    // Only the first index is kept. The other three columns must follow directly, in the order of
    // DensityChannels: channel 2 goes to first + 2, D_BLUE.
    const std::size_t first = table.AddColumn("D_RED", "D red", true, 3);
    table.AddColumn("D_GREEN", "D green", true, 3);
    table.AddColumn("D_BLUE", "D blue", true, 3);
    table.AddColumn("D_VIS", "D visual", true, 3);

    BatchResults<DensityResult> densities;
    std::size_t samplesWithoutDensity = 0;
    ForEachFile(options.files, output, table, [&](const std::string& path) {
        SpectraFile file(path, SpectrumKind::Reflectance, input);
        ForEachChunk(file, [&](const SpectraChunk& chunk) {
            DensitiesOfSpectra(chunk.Run(), densityStatus, threads, densities);
            for (std::size_t s = 0; s < chunk.Size(); ++s) {
                const SampleIdentity& sample = chunk.samples[s];
                // The row number comes from the table because s starts again at 0 with every
                // chunk.
                const std::size_t row = table.AddRow();
                SetSampleCells(table, sampleColumns, row, sample);
                const ResultCode code = densities.codes[s];
                // 207 still delivers the channels that had a positive sum.
                if (code == RESULT_OK || code == CALCOLOR_ERR_DENSITY) {
                    const std::array<float, 4> channels = DensityChannels(densities.values[s]);
                    for (std::size_t c = 0; c < 4; ++c) {
                        // A channel without a value is skipped, leaving its cell unset while the
                        // others are filled.
                        if (channels[c] != SPEKTREL_NO_VALUE) table.SetNumber(row, first + c, channels[c]);
                    }
                }
                if (code == CALCOLOR_ERR_DENSITY) {
                    // An answer about the sample, not a fault of the file: the cell stays empty.
                    ++samplesWithoutDensity;
                    // Counted before the test, so samples 1 to 25 get a note and the 26th onwards
                    // are covered by the footnote alone. The count runs on across files.
                    if (samplesWithoutDensity <= 25) {
                        diagnostics().Note(SampleWhere(sample) + ": no density for " +
                                           ChannelsWithoutDensity(densities.values[s]) +
                                           " (the sample reflects nothing in that band; code 207)");
                    }
                } else if (code != RESULT_OK) {
                    diagnostics().SampleError(SampleWhere(sample) + ": " +
                                              DescribeCall("_SpectrumToDensity", code));
                }
            }
            output.TakeRows(table);
        });
    });
    if (samplesWithoutDensity > 0) {
        table.footnotes.push_back("-: no density: the sample reflects nothing in that channel's band, so the "
                                  "density (minus the logarithm of the weighted sum) does not exist (code 207).");
    }
    return FinishRun(output, table);
}

}  // namespace

// spektrel density
RegisteredCommand RegisterDensityCommand(CLI::App& app) {
    // Parsing happens after this function returns, so the bound fields must outlive it; the shared
    // pointer given to QuietRun keeps them alive.
    auto options = std::make_shared<DensityCommandOptions>();
    CLI::App* command = app.add_subcommand("density", "Red, green, blue and visual status densities");
    AddSpectraFiles(*command, options->files);
    AddDensityStatusOption(*command, options->status);
    AddInputOptions(*command, options->input);
    AddThreadsOption(*command, options->threads);
    AddOutputOptions(*command, options->output);
    return {command, QuietRun(options, RunDensity)};
}

}  // namespace spektrel::cli
