#include <CLI/CLI.hpp>

#include <memory>

#include "commands/commands.h"
#include "common/diagnostics.h"
#include "common/errors.h"
#include "common/illuminants.h"
#include "common/text.h"
#include "library/exports.h"
#include "library/result_codes.h"

namespace spektrel::cli {
namespace {

// The options of the command as given on the command line.
struct IndexCommandOptions {
    OutputOptions output;
    ColorimetryOptions colorimetry;
    std::vector<std::string> files;
};

// ISO brightness, CIE whiteness and tint of every spectrum of every file.
int RunIndex(const IndexCommandOptions& options) {
    ParseOutputFormat(options.output.format);
    const Colorimetry colorimetry = ResolveColorimetry(options.colorimetry);
    if (!WhitenessAccepts(colorimetry.illuminant)) {
        throw UsageError("--illuminant: CIE whiteness and tint are defined for C, D50 and D65 only, not " +
                         IlluminantName(colorimetry.illuminant));
    }
    ResultTable table;
    table.title = "ISO brightness (R457), CIE whiteness and tint of " + Join(options.files, ", ") + " (" +
                  colorimetry.Label() + ")";
    table.keywords.emplace_back("ILLUMINANT", IlluminantName(colorimetry.illuminant));
    table.keywords.emplace_back("OBSERVER", ObserverDegrees(colorimetry.observer) + " degree");
    const SampleColumns sampleColumns = AddSampleColumns(table, options.files.size() > 1);
    const std::size_t brightnessColumn = table.AddColumn("ISO_BRIGHTNESS", "R457 (%)");
    const std::size_t whitenessColumn = table.AddColumn("CIE_WHITENESS", "W");
    const std::size_t tintColumn = table.AddColumn("CIE_TINT", "T");

    for (const std::string& file : options.files) {
        const std::vector<Spectrum> spectra = ReadReflectanceSpectra(file, colorimetry.scale);
        for (std::size_t s = 0; s < spectra.size(); ++s) {
            const Spectrum& spectrum = spectra[s];
            const std::size_t row = table.AddRow();
            SetSampleCells(table, sampleColumns, row, spectrum);
            const BrightnessResult brightness = SpectrumBrightness(spectrum.values);
            if (brightness.code == RESULT_OK) {
                table.SetNumber(row, brightnessColumn, brightness.brightness);
            } else {
                diagnostics().SampleError(SampleWhere(spectrum) + ": brightness: " +
                                          DescribeCall("_SpectrumToIndex", brightness.code));
            }
            const WhitenessResult whiteness =
                SpectrumWhiteness(spectrum.values, colorimetry.observer, colorimetry.illuminant);
            if (whiteness.code == RESULT_OK) {
                table.SetNumber(row, whitenessColumn, whiteness.whiteness);
                table.SetNumber(row, tintColumn, whiteness.tint);
            } else {
                std::string reason = DescribeCall("_SpectrumToIndex", whiteness.code);
                if (whiteness.code == CALCOLOR_ERR_INDEX) {
                    reason +=
                        "; the CIE formula holds only for near-white samples (W > 40, W < 5Y - 280, |T| < 3)";
                }
                diagnostics().SampleError(SampleWhere(spectrum) + ": whiteness and tint: " + reason);
            }
            diagnostics().Progress(file, s + 1, spectra.size());
        }
    }
    return FinishRun(table, options.output);
}

}  // namespace

// spektrel index
RegisteredCommand RegisterIndexCommand(CLI::App& app) {
    auto options = std::make_shared<IndexCommandOptions>();
    CLI::App* command = app.add_subcommand("index", "ISO brightness, CIE whiteness and tint");
    command->add_option("files", options->files, "CGATS or CSV files of spectra")->required();
    AddColorimetryOptions(*command, options->colorimetry);
    AddOutputOptions(*command, options->output);
    return {command, [options] {
                diagnostics().SetQuiet(options->output.quiet);
                return RunIndex(*options);
            }};
}

}  // namespace spektrel::cli
