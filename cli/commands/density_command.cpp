#include <CLI/CLI.hpp>

#include <memory>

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
    std::string scale = "percent";
    std::vector<std::string> files;
    int status = 0;
};

// Red, green, blue and visual densities of one status for every spectrum.
int RunDensity(const DensityCommandOptions& options) {
    ParseOutputFormat(options.output.format);
    const ValueScale scale = ParseValueScale(options.scale);
    if (options.status < 0 || options.status > 4) {
        throw UsageError("--status: " + std::to_string(options.status) + " is not a status from 0 to 4");
    }
    ResultTable table;
    table.title = "Status " + std::to_string(options.status) + " densities of " + Join(options.files, ", ");
    table.keywords.emplace_back("DENSITY_STATUS", std::to_string(options.status));
    const SampleColumns sampleColumns = AddSampleColumns(table, options.files.size() > 1);
    const std::size_t first = table.AddColumn("D_RED", "D red", true, 3);
    table.AddColumn("D_GREEN", "D green", true, 3);
    table.AddColumn("D_BLUE", "D blue", true, 3);
    table.AddColumn("D_VIS", "D visual", true, 3);

    for (const std::string& file : options.files) {
        const std::vector<Spectrum> spectra = ReadReflectanceSpectra(file, scale);
        for (std::size_t s = 0; s < spectra.size(); ++s) {
            const Spectrum& spectrum = spectra[s];
            const std::size_t row = table.AddRow();
            SetSampleCells(table, sampleColumns, row, spectrum);
            const DensityValues density = SpectrumDensity(spectrum.values, options.status);
            // 207 still delivers the channels that had a positive sum.
            if (density.code == RESULT_OK || density.code == CALCOLOR_ERR_DENSITY) {
                const std::array<float, 4> channels = DensityChannels(density.densities);
                for (std::size_t c = 0; c < 4; ++c) {
                    if (channels[c] != SPEKTREL_NO_VALUE) table.SetNumber(row, first + c, channels[c]);
                }
            }
            if (density.code == CALCOLOR_ERR_DENSITY) {
                diagnostics().SampleError(SampleWhere(spectrum) + ": " +
                                          DescribeCall("_SpectrumToDensity", density.code) +
                                          "; no density for " + ChannelsWithoutDensity(density.densities) +
                                          " (the sample reflects nothing in that band)");
            } else if (density.code != RESULT_OK) {
                diagnostics().SampleError(SampleWhere(spectrum) + ": " +
                                          DescribeCall("_SpectrumToDensity", density.code));
            }
            diagnostics().Progress(file, s + 1, spectra.size());
        }
    }
    return FinishRun(table, options.output);
}

}  // namespace

// spektrel density
RegisteredCommand RegisterDensityCommand(CLI::App& app) {
    auto options = std::make_shared<DensityCommandOptions>();
    CLI::App* command = app.add_subcommand("density", "Red, green, blue and visual status densities");
    command->add_option("files", options->files, "CGATS or CSV files of spectra")->required();
    command->add_option("--status", options->status, "Density status, 0 to 4")->capture_default_str();
    command->add_option("--scale", options->scale, "Spectral values are in percent or factor")
        ->capture_default_str();
    AddOutputOptions(*command, options->output);
    return {command, [options] {
                diagnostics().SetQuiet(options->output.quiet);
                return RunDensity(*options);
            }};
}

}  // namespace spektrel::cli
