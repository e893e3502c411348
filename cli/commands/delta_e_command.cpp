/*
 * Compares samples with one reference colour and tabulates their CIELAB values, component
 * differences and four colour-difference formulas. The options are checked first, then the
 * reference is reduced to one CIELAB value, and after that the samples are read argument by
 * argument. An argument is either an L*,a*,b* triple or a spectra file; both become LabEntry
 * values, so one lambda in RunDeltaE writes the rows of either. Spectra pass through in chunks,
 * and each chunk's rows go to the output before the next chunk is processed. A spectrum that the
 * library refuses keeps its row with empty cells, while a reference without a value ends the run.
 */
#include <CLI/CLI.hpp>
#include <sys/stat.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>

#include "io/file_io.h"
#include "commands/color_spaces.h"
#include "commands/commands.h"
#include "common/diagnostics.h"
#include "common/errors.h"
#include "common/illuminants.h"
#include "common/text.h"
#include "library/exports.h"
#include "library/result_codes.h"
#include "spektrel.h"
#include "spektrel_host.h"

namespace spektrel::cli {
namespace {

// The options of the command as given on the command line.
struct DeltaECommandOptions {
    OutputOptions output;
    ColorimetryOptions colorimetry;
    InputOptions input;
    std::string reference;             // file or L,a,b
    std::vector<std::string> samples;  // files or L,a,b
    DeltaEFactorOptions factors;
    int threads = 0;
};

// A colour to compare: from the command line or from a spectrum of a file.
struct LabEntry {
    SampleIdentity sample;  // file empty for command-line triples
    std::string argument;   // the triple as given
    LabColor lab{};
    // Stays false when the library refuses the spectrum; lab is then all zeros and must not be
    // shown as a colour.
    bool valid = false;
};

// The entry as messages name it; built only for a message.
std::string Where(const LabEntry& entry) {
    return entry.sample.file.empty() ? "Lab " + Quoted(entry.argument) : SampleWhere(entry.sample);
}

// "L,a,b" as three finite numbers, or nothing.
std::optional<LabColor> ParseLabTriple(const std::string& text) {
    const std::vector<std::string> parts = Split(text, ',');
    if (parts.size() != 3) return std::nullopt;
    // Three comma-separated parts and no such file: meant as a colour, so a
    // part that is not a number is said as such, not as a missing file.
    struct stat status {};
    // The file test matters only when a part is not a number: an existing file named
    // "red,v2,final" is read as a file, while "50,x,0" with no such file is an error. Three
    // numbers such as "50,10,-5" are taken as a colour even if a file has that name.
    const bool isFile = ::stat(text.c_str(), &status) == 0;
    static const char* const kNames[] = {"L*", "a*", "b*"};
    std::array<float, 3> values{};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::optional<double> value = ParseDecimal(parts[i]);
        if (!value) {
            if (isFile) return std::nullopt;
            throw UsageError(Quoted(text) + " is neither a file nor L*,a*,b*: " + kNames[i] + " " +
                             Quoted(Trim(parts[i])) + " is not a number");
        }
        // The library takes single precision: a value beyond it would become
        // an infinity and every difference NaN or infinite.
        values[i] = static_cast<float>(*value);
        if (!std::isfinite(values[i])) {
            throw UsageError(Quoted(text) + ": " + kNames[i] + " " + Trim(parts[i]) +
                             " is beyond the range of single precision (about 3.4e38)");
        }
    }
    return LabColor{values[0], values[1], values[2]};
}

// A CIELAB triple of the command line as the one entry of its argument.
LabEntry TripleEntry(const std::string& argument, std::size_t position, const LabColor& lab) {
    LabEntry entry;
    // sample.file stays empty, which makes Where quote the argument instead of naming a file. The
    // position counts files too, so a triple given as the third sample is "arg3" whatever comes
    // before it; the reference uses 0.
    entry.sample.id = "arg" + std::to_string(position);
    entry.sample.name = argument;
    entry.argument = argument;
    entry.lab = lab;
    entry.valid = true;
    return entry;
}

// CIELAB of a chunk of spectra, one entry per spectrum; refusals are sample errors.
void LabEntriesOfChunk(const SpectraChunk& chunk, const Colorimetry& colorimetry, Threads threads,
                       std::vector<LabEntry>& entries) {
    BatchResults<SpektrelBatchColor> colors;
    ColorsOfSpectra(chunk.Run(), COLOR_LAB, colorimetry.observer, colorimetry.illuminant, threads, colors);
    // Emptied here so that the caller can pass the same vector for chunk after chunk.
    entries.clear();
    for (std::size_t s = 0; s < chunk.Size(); ++s) {
        const SampleIdentity& sample = chunk.samples[s];
        LabEntry entry{sample, "", {}, false};
        if (colors.codes[s] != RESULT_OK) {
            diagnostics().SampleError(Where(entry) + ": " +
                                      DescribeCall("_SpectrumToColor", colors.codes[s]));
        } else {
            const SpektrelBatchColor& color = colors.values[s];
            entry.lab = LabColor{color.value1, color.value2, color.value3};
            entry.valid = true;
        }
        // A refused spectrum is kept as an invalid entry, so that entry s still belongs to
        // spectrum s of the chunk and the sample still gets its row.
        entries.push_back(std::move(entry));
    }
}

// The reference: the triple, or the first spectrum of the file (which is read to its end all the same).
LabEntry ReferenceEntry(const std::string& argument, const Colorimetry& colorimetry,
                        const SpectraOptions& input, Threads threads) {
    // A triple returns at once, so the colorimetry and input options matter only for a reference
    // read from a file.
    if (const std::optional<LabColor> lab = ParseLabTriple(argument)) return TripleEntry(argument, 0, *lab);
    SpectraFile file(argument, SpectrumKind::Reflectance, input);
    SpectraChunk chunk;
    std::vector<LabEntry> entries;
    if (!file.Next(chunk)) throw DataError(file.Name() + ": holds no spectrum for the reference");
    // Cuts the chunk to its first spectrum. The values lie one spectrum after another,
    // SPEKTREL_SPECTRUM_BANDS each, so identities and values have to be shortened together.
    // Without the cut, spectra that are not the reference would be converted too, and their
    // refusals reported as sample errors.
    chunk.samples.resize(1);
    chunk.values.resize(SPEKTREL_SPECTRUM_BANDS);
    LabEntriesOfChunk(chunk, colorimetry, threads, entries);
    // The remaining chunks are read and dropped; SamplesRead gives the file's full count only
    // after this loop. The reference entry is already computed, so reusing the chunk does not
    // disturb it.
    while (file.Next(chunk)) {
    }
    if (file.SamplesRead() > 1) {
        diagnostics().Note(file.Name() + ": holds " + std::to_string(file.SamplesRead()) +
                           " spectra; the first one is the reference");
    }
    return entries.front();
}

// One column of differences. The key names it for machine-readable output and the heading for
// people. factors is null for the formula without parameters and otherwise points into the
// DeltaEFactorSet of RunDeltaE, which has to outlive the list.
struct Formula {
    int32_t selector;
    const char* key;
    std::string heading;
    const DeltaEFactors* factors;
};

// Every formula of the library for every sample against one reference.
int RunDeltaE(const DeltaECommandOptions& options) {
    // Called only for its check: an unknown format ends the run before any file is read. The value
    // itself is parsed again when the output is made.
    ParseOutputFormat(options.output.format);
    std::vector<std::string> inputs = options.samples;
    // The reference and the user illuminant are inputs as well, so an -o file must not replace
    // them either.
    inputs.push_back(options.reference);
    inputs.push_back(options.colorimetry.userIlluminantFile);
    RefuseOutputOverInputs(options.output.output, inputs);
    const DeltaEFactorSet factors = ResolveDeltaEFactors(options.factors);
    const DeltaEFactors& cmc = factors.cmc;
    const DeltaEFactors& cie94 = factors.cie94;
    const DeltaEFactors& ciede2000 = factors.ciede2000;
    const Colorimetry colorimetry = ResolveColorimetry(options.colorimetry);
    const SpectraOptions input = ResolveInput(options.input, ResolveThreads(options.threads));
    // Has to come before ReferenceEntry, which makes the first conversion that may use the user
    // illuminant.
    RegisterUserIlluminantIfNeeded(colorimetry, input);

    const Threads threads = ResolveThreads(options.threads);
    const LabEntry reference = ReferenceEntry(options.reference, colorimetry, input, threads);
    // The refusal itself was already reported as a sample error. Here it ends the run, because
    // without a reference there is no difference to compute for any sample.
    if (!reference.valid) throw DataError(Where(reference) + ": the reference has no CIELAB value");

    // CIE76 has to stay first: writeEntries takes dL*, da* and db* from the result at index 0.
    const std::vector<Formula> formulas = {
        {DELTA_E_CIE76, "LAB_DE", "dE*ab", nullptr},
        {DELTA_E_CMC, "LAB_DE_CMC", "dE CMC(" + DeltaEFactorText(cmc, 2) + ")", &cmc},
        {DELTA_E_CIE94, "LAB_DE_94", "dE94(" + DeltaEFactorText(cie94, 3) + ")", &cie94},
        {DELTA_E_CIEDE2000, "LAB_DE_2000", "dE00(" + DeltaEFactorText(ciede2000, 3) + ")", &ciede2000},
    };

    ResultOutput output(ParseOutputFormat(options.output.format), options.output.output);
    ResultTable table;
    table.formatThreads = threads.count;
    table.title = "Colour differences against " + Where(reference) + ": L* " +
                  FixedDecimals(reference.lab.L, 2) + ", a* " + FixedDecimals(reference.lab.a, 2) + ", b* " +
                  FixedDecimals(reference.lab.b, 2) + " (" + colorimetry.Label() + ")";
    table.keywords.emplace_back("ILLUMINANT", IlluminantName(colorimetry.illuminant));
    table.keywords.emplace_back("OBSERVER", ObserverDegrees(colorimetry.observer) + " degree");
    // The title rounds the reference to two decimals for reading; this keyword gives its numbers
    // through ShortestFloat instead.
    table.keywords.emplace_back("REFERENCE_LAB", ShortestFloat(reference.lab.L) + " " +
                                                     ShortestFloat(reference.lab.a) + " " +
                                                     ShortestFloat(reference.lab.b));
    table.keywords.emplace_back("CMC_FACTORS", DeltaEFactorText(cmc, 2));
    table.keywords.emplace_back("CIE94_FACTORS", DeltaEFactorText(cie94, 3));
    table.keywords.emplace_back("CIEDE2000_FACTORS", DeltaEFactorText(ciede2000, 3));

    bool anyFile = false;
    // The |= does not short-circuit, so every argument is parsed. A malformed triple such as
    // "50,x,0" therefore ends the run here, before the first sample file is opened.
    for (const std::string& argument : options.samples) anyFile |= !ParseLabTriple(argument).has_value();
    // "a.txt 50,0,0" gets a FILE column; a single file or a list of triples alone does not, since
    // the column would tell nothing apart.
    const bool withFile = options.samples.size() > 1 && anyFile;
    const SampleColumns sampleColumns = AddSampleColumns(table, withFile);
    // Only the first column of each group of three is remembered. The cells are addressed as
    // labColumn + 1 and + 2, and likewise for componentColumn, so the order of these AddColumn
    // calls must be kept.
    const std::size_t labColumn = table.AddColumn("LAB_L", "L*");
    table.AddColumn("LAB_A", "a*");
    table.AddColumn("LAB_B", "b*");
    const std::size_t componentColumn = table.AddColumn("LAB_DL", "dL*");
    table.AddColumn("LAB_DA", "da*");
    table.AddColumn("LAB_DB", "db*");
    std::vector<std::size_t> formulaColumns;
    for (const Formula& formula : formulas)
        formulaColumns.push_back(table.AddColumn(formula.key, formula.heading));

    // Differences of a run of entries by every formula, one batch call each, into rows.
    std::vector<BatchResults<DeltaEResult>> differences(formulas.size());
    std::vector<LabColor> labs;
    auto writeEntries = [&](const std::vector<LabEntry>& entries) {
        labs.clear();
        // Invalid entries go into the batch too, with their zero colour, so that index s means the
        // same sample in entries, labs and every result. Their differences are never written,
        // because the row loop skips them.
        for (const LabEntry& entry : entries) labs.push_back(entry.lab);
        for (std::size_t f = 0; f < formulas.size(); ++f) {
            DifferencesToReference(labs, reference.lab, formulas[f].selector, formulas[f].factors, threads,
                                   differences[f]);
        }
        for (std::size_t s = 0; s < entries.size(); ++s) {
            const LabEntry& sample = entries[s];
            const std::size_t row = table.AddRow();
            SetSampleCells(table, sampleColumns, row, sample.sample);
            // The row keeps its identity cells but gets no numbers. The error was reported when
            // the spectrum was converted, so nothing is said again.
            if (!sample.valid) continue;
            table.SetNumber(row, labColumn, sample.lab.L);
            table.SetNumber(row, labColumn + 1, sample.lab.a);
            table.SetNumber(row, labColumn + 2, sample.lab.b);
            for (std::size_t f = 0; f < formulas.size(); ++f) {
                const ResultCode code = differences[f].codes[s];
                const DeltaEResult& result = differences[f].values[s];
                if (f == 0 && code == RESULT_OK) {
                    table.SetNumber(row, componentColumn, result.dL);
                    table.SetNumber(row, componentColumn + 1, result.da);
                    table.SetNumber(row, componentColumn + 2, result.db);
                }
                // A failing formula costs the sample only this one cell: the error names the
                // formula, and the loop goes on to the next.
                if (code != RESULT_OK) {
                    diagnostics().SampleError(Where(sample) + ": " + formulas[f].heading + ": " +
                                              DescribeCall("_CalcDeltaE", code));
                    continue;
                }
                table.SetNumber(row, formulaColumns[f], result.dE);
            }
        }
        // Rows are handed over after each run of entries, so a row index is good only within one
        // call of writeEntries.
        output.TakeRows(table);
    };

    std::vector<LabEntry> entries;
    std::size_t position = 0;
    ResultOutput::Mark mark;
    ForEachFile(
        options.samples,
        [&](const std::string& argument) {
            // Counted before the kind of argument is known, so files take up a number as well.
            ++position;
            if (const std::optional<LabColor> lab = ParseLabTriple(argument)) {
                writeEntries({TripleEntry(argument, position, *lab)});
                return;
            }
            SpectraFile file(argument, SpectrumKind::Reflectance, input);
            ForEachChunk(file, [&](const SpectraChunk& chunk) {
                // Chunks are processed one at a time and in order, so one entries vector serves
                // them all.
                LabEntriesOfChunk(chunk, colorimetry, threads, entries);
                writeEntries(entries);
            });
        },
        [&] { mark = output.MarkRows(table); }, [&] { output.DiscardSince(mark, table); },
        [](const std::string& argument) { return !ParseLabTriple(argument).has_value(); });
    return FinishRun(output, table);
}

}  // namespace

// spektrel delta-e
RegisteredCommand RegisterDeltaECommand(CLI::App& app) {
    // Shared because the parser fills these fields after this function has returned, and the run
    // reads them later still; the returned run function holds a pointer to them.
    auto options = std::make_shared<DeltaECommandOptions>();
    CLI::App* command = app.add_subcommand("delta-e", "Colour differences of samples against a reference");
    command->add_option("--reference", options->reference, "Reference: a spectra file or L*,a*,b*")
        ->required();
    command->add_option("samples", options->samples, "Samples: spectra files or L*,a*,b* triples")
        ->required();
    AddDeltaEFactorOptions(*command, options->factors);
    AddSpectraRunOptions(*command, options->colorimetry, options->input, options->threads, options->output);
    return {command, QuietRun(options, RunDeltaE)};
}

}  // namespace spektrel::cli
