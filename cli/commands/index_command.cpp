/*
 * Adds the index subcommand and carries it out: two separate batch calculations, brightness and
 * whiteness with tint, run over the same chunk of spectra and meet in one table row per sample.
 * Options are resolved and the illuminant is checked before the output is set up or a spectrum is
 * read. Rows leave for the output chunk by chunk, while the count of samples outside the whiteness
 * formula grows over all files and is reported once at the end.
 */
#include <CLI/CLI.hpp>

#include <memory>

#include "io/file_io.h"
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
    InputOptions input;
    std::vector<std::string> files;
    int threads = 0;
};

// ISO brightness, CIE whiteness and tint of every spectrum of every file.
int RunIndex(const IndexCommandOptions& options) {
    // Called for its check alone, before the other options are resolved; the format used comes
    // from the second parse below.
    ParseOutputFormat(options.output.format);
    const Colorimetry colorimetry = ResolveColorimetry(options.colorimetry);
    const SpectraOptions input = ResolveInput(options.input, ResolveThreads(options.threads));
    // Needs the resolved illuminant, and stops the whole run, brightness included, although the
    // brightness call takes no illuminant.
    if (!WhitenessAccepts(colorimetry.illuminant)) {
        throw UsageError("--illuminant: CIE whiteness and tint are defined for C, D50 and D65 only, not " +
                         IlluminantName(colorimetry.illuminant));
    }
    // USER is refused above, and with it --user-illuminant: no illuminant file is read.
    const Threads threads = ResolveThreads(options.threads);
    // Must precede ResultOutput, which is given the path tested here.
    RefuseOutputOverInputs(options.output.output, options.files);
    ResultOutput output(ParseOutputFormat(options.output.format), options.output.output);
    ResultTable table;
    table.formatThreads = threads.count;
    table.title = "ISO brightness (R457), CIE whiteness and tint of " + InputNames(options.files) + " (" +
                  colorimetry.Label() + ")";
    table.keywords.emplace_back("ILLUMINANT", IlluminantName(colorimetry.illuminant));
    table.keywords.emplace_back("OBSERVER", ObserverDegrees(colorimetry.observer) + " degree");
    const SampleColumns sampleColumns = AddSampleColumns(table, options.files.size() > 1);
    const std::size_t brightnessColumn = table.AddColumn("ISO_BRIGHTNESS", "R457 (%)");
    const std::size_t whitenessColumn = table.AddColumn("CIE_WHITENESS", "W");
    const std::size_t tintColumn = table.AddColumn("CIE_TINT", "T");

    // Both batches are refilled for every chunk and indexed by the sample's place in it, so entry
    // s of either belongs to chunk.samples[s].
    BatchResults<float> brightness;
    BatchResults<SpektrelBatchWhitenessTint> whiteness;
    std::size_t samplesWithoutWhiteness = 0;
    ForEachFile(options.files, output, table, [&](const std::string& path) {
        SpectraFile file(path, SpectrumKind::Reflectance, input);
        ForEachChunk(file, [&](const SpectraChunk& chunk) {
            BrightnessOfSpectra(chunk.Run(), threads, brightness);
            WhitenessOfSpectra(chunk.Run(), colorimetry.observer, colorimetry.illuminant, threads, whiteness);
            for (std::size_t s = 0; s < chunk.Size(); ++s) {
                const SampleIdentity& sample = chunk.samples[s];
                const std::size_t row = table.AddRow();
                SetSampleCells(table, sampleColumns, row, sample);
                // The two codes are judged independently: a sample whose brightness fails can
                // still get whiteness and tint, and the other way round. Its row exists in either
                // case.
                if (brightness.codes[s] == RESULT_OK) {
                    table.SetNumber(row, brightnessColumn, brightness.values[s]);
                } else {
                    diagnostics().SampleError(SampleWhere(sample) + ": brightness: " +
                                              DescribeCall("_SpectrumToIndex", brightness.codes[s]));
                }
                // Whiteness and tint share one code, so their two cells are filled together or not
                // at all.
                if (whiteness.codes[s] == RESULT_OK) {
                    table.SetNumber(row, whitenessColumn, whiteness.values[s].whiteness);
                    table.SetNumber(row, tintColumn, whiteness.values[s].tint);
                } else if (whiteness.codes[s] == CALCOLOR_ERR_INDEX) {
                    // An answer about the sample, not a fault of the file: the cells stay empty.
                    ++samplesWithoutWhiteness;
                } else {
                    diagnostics().SampleError(SampleWhere(sample) + ": whiteness and tint: " +
                                              DescribeCall("_SpectrumToIndex", whiteness.codes[s]));
                }
            }
            output.TakeRows(table);
        });
    });
    // One note with the total stands for all these samples; they are not named singly.
    if (samplesWithoutWhiteness > 0) {
        diagnostics().Note(std::to_string(samplesWithoutWhiteness) +
                           " samples have no CIE whiteness and tint (outside the formula's range, code 209); "
                           "their cells are empty");
        // The upper limit moves with Y: at Y = 80 it is 5 * 80 - 280 = 120, so W must lie between
        // 40 and 120. At Y = 64 it has fallen to 40 and no W fits. The footnote must be added
        // before FinishRun takes the table.
        table.footnotes.push_back("-: no CIE whiteness and tint: the formula holds only for near-white samples "
                                  "(W > 40, W < 5Y - 280, |T| < 3); other samples have none (code 209).");
    }
    return FinishRun(output, table);
}

}  // namespace

// spektrel index
RegisteredCommand RegisterIndexCommand(CLI::App& app) {
    // Held by shared pointer because the values are filled in and read after this function has
    // returned; QuietRun receives the same struct that the options are bound to.
    auto options = std::make_shared<IndexCommandOptions>();
    CLI::App* command = app.add_subcommand("index", "ISO brightness, CIE whiteness and tint");
    AddSpectraFiles(*command, options->files);
    AddSpectraRunOptions(*command, options->colorimetry, options->input, options->threads, options->output);
    return {command, QuietRun(options, RunIndex)};
}

}  // namespace spektrel::cli
