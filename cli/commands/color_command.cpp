/*
 * Turns spectra files into a table of colour values, one row per sample and up to three columns
 * per chosen colour space. Registration binds the command-line options to a shared options struct.
 * The returned callback records which options were given explicitly and starts the run. The run
 * settles option conflicts and names first, registers a user illuminant if one is selected, and
 * fixes the columns before any spectra are read. Each file is then streamed in chunks: colours are
 * computed space by space, cells are filled in parallel, messages are issued in sample order, and
 * the rows go to the output.
 */
#include <CLI/CLI.hpp>

#include <array>
#include <map>
#include <memory>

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

namespace spektrel::cli {
namespace {

// The options of the command as given on the command line.
struct ColorCommandOptions {
    OutputOptions output;
    ColorimetryOptions colorimetry;
    InputOptions input;
    std::vector<std::string> files;
    int threads = 0;
    std::string spaces = "lab";
    std::string source;  // non-empty: light-source path
    // These flags separate an option the user typed from a default value. They are filled in after
    // parsing, just before the run.
    bool illuminantGiven = false;
    bool spaceGiven = false;
    bool scaleGiven = false;
    bool observerGiven = false;
};

// The chosen colour spaces, in the order given, without repeats.
std::vector<const ColorSpaceChoice*> ChosenSpaces(const std::string& list, bool source) {
    // The pointers refer to static table entries, so they stay valid for the whole run.
    std::vector<const ColorSpaceChoice*> spaces;
    for (const std::string& part : Split(list, ',')) {
        const std::string name = Trim(part);
        // Blank parts are skipped, so "lab, ,xyz" gives two spaces.
        if (name.empty()) continue;
        const ColorSpaceChoice* choice = source ? &SourceSpaceByName(name) : &ReflectanceSpaceByName(name);
        bool repeated = false;
        // Comparing addresses is enough, because a name always resolves to the same table entry:
        // "LAB,lab" yields one space.
        for (const ColorSpaceChoice* earlier : spaces) repeated |= earlier == choice;
        if (!repeated) spaces.push_back(choice);
    }
    // Reached when the list holds nothing but commas and blanks.
    if (spaces.empty())
        throw UsageError(std::string(source ? "--source" : "--space") + " names no colour space");
    return spaces;
}

// Columns for the chosen spaces; a field shared by two spaces (L* of lab and lch) appears once.
std::vector<std::array<std::size_t, 3>> AddSpaceColumns(ResultTable& table,
                                                        const std::vector<const ColorSpaceChoice*>& spaces) {
    // Maps a field name to the column already created for it. For "lab,lch", lab creates LAB_L,
    // LAB_A and LAB_B; lch then reuses LAB_L and adds only LAB_C and LAB_H, making five columns.
    // The heading and decimals of a shared column come from the space named first.
    std::map<std::string, std::size_t> byKey;
    std::vector<std::array<std::size_t, 3>> columns;
    for (const ColorSpaceChoice* space : spaces) {
        std::array<std::size_t, 3> indices{};
        for (int v = 0; v < 3; ++v) {
            const auto found = byKey.find(space->keys[v]);
            if (found != byKey.end()) {
                indices[v] = found->second;
            } else {
                indices[v] = table.AddColumn(space->keys[v], space->headings[v], true, space->decimals[v]);
                byKey[space->keys[v]] = indices[v];
            }
        }
        columns.push_back(indices);
    }
    return columns;
}

// The title of the results: spaces, illuminant and observer, files.
std::string Title(const std::vector<const ColorSpaceChoice*>& spaces, const std::string& conditions,
                  const std::vector<std::string>& files) {
    std::vector<std::string> names;
    for (const ColorSpaceChoice* space : spaces) names.push_back(space->title);
    return Join(names, ", ") + " of " + InputNames(files) + " (" + conditions + ")";
}

// Colour values of every spectrum of every file.
int RunColor(const ColorCommandOptions& options) {
    // The result is dropped on purpose: a wrong format name is refused here, before any file is
    // read.
    ParseOutputFormat(options.output.format);
    const bool source = !options.source.empty();
    // The flag is tested rather than the illuminant's value, which has a default and so cannot
    // show whether the user chose it.
    if (source && options.illuminantGiven) {
        throw UsageError("--source computes a light source's own colour; --illuminant does not apply");
    }
    if (source && options.spaceGiven) throw UsageError("--source and --space exclude each other");
    if (source && options.scaleGiven) {
        throw UsageError("--scale applies to reflectance; light-source power is taken as it stands");
    }
    const std::vector<const ColorSpaceChoice*> spaces =
        ChosenSpaces(source ? options.source : options.spaces, source);
    Colorimetry colorimetry = ResolveColorimetry(options.colorimetry);
    const SpectraOptions input = ResolveInput(options.input, ResolveThreads(options.threads));
    if (source) {
        // This overrides whatever illuminant was resolved above, so the registration below has
        // nothing to do for light sources.
        colorimetry.illuminant = SPEKTREL_ILLUMINANT_LIGHT_SOURCE;
        // CIE 15 computes a light source's chromaticity and correlated colour
        // temperature with the 1931 observer; the 1964 one only on request.
        if (!options.observerGiven) colorimetry.observer = OBSERVER_2_DEGREE;
    }
    // Must precede the first colour computation, which refers to the user illuminant only by its
    // selector. A file that cannot be registered ends the run here.
    RegisterUserIlluminantIfNeeded(colorimetry, input);

    const std::string conditions =
        source ? "light source, " + ObserverDegrees(colorimetry.observer) + "° observer"
               : colorimetry.Label();
    const Threads threads = ResolveThreads(options.threads);
    std::vector<std::string> inputs = options.files;
    // The illuminant's file counts as an input too, so the output name is checked against it
    // before the output is set up.
    inputs.push_back(options.colorimetry.userIlluminantFile);
    RefuseOutputOverInputs(options.output.output, inputs);
    ResultOutput output(ParseOutputFormat(options.output.format), options.output.output);
    ResultTable table;
    table.formatThreads = threads.count;
    table.title = Title(spaces, conditions, options.files);
    if (!source) table.keywords.emplace_back("ILLUMINANT", IlluminantName(colorimetry.illuminant));
    table.keywords.emplace_back("OBSERVER", ObserverDegrees(colorimetry.observer) + " degree");
    const SampleColumns sampleColumns = AddSampleColumns(table, options.files.size() > 1);
    const std::vector<std::array<std::size_t, 3>> spaceColumns = AddSpaceColumns(table, spaces);

    std::size_t samplesWithoutTemperature = 0;
    // One result set per colour space, refilled for each chunk: colors[k] belongs to spaces[k],
    // and its entry s to sample s of the current chunk.
    std::vector<BatchResults<SpektrelBatchColor>> colors(spaces.size());
    // With two or more files, a data error in one discards that file's rows and the run goes on;
    // with a single file the error ends the run.
    ForEachFile(options.files, output, table, [&](const std::string& path) {
        SpectraFile file(path, source ? SpectrumKind::LightSource : SpectrumKind::Reflectance, input);
        ForEachChunk(file, [&](const SpectraChunk& chunk) {
            for (std::size_t k = 0; k < spaces.size(); ++k) {
                ColorsOfSpectra(chunk.Run(), spaces[k]->colorSpace, colorimetry.observer,
                                colorimetry.illuminant, threads, colors[k]);
            }
            // The cells in slices on the threads; the messages after, in the order of the samples.
            const std::size_t first = table.rows.size();
            // The callback may run on several threads at once. Each call writes only rows from
            // begin up to, but not including, end, and only reads the shared results, so it needs
            // no lock. Keep diagnostics out of it.
            table.AddRows(chunk.Size(), [&](std::size_t begin, std::size_t end) {
                for (std::size_t row = begin; row < end; ++row) {
                    // Row numbers count within the table, results within the chunk: if the table
                    // held 500 rows before this chunk, row 503 is sample 3.
                    const std::size_t s = row - first;
                    SetSampleCells(table, sampleColumns, row, chunk.samples[s]);
                    for (std::size_t k = 0; k < spaces.size(); ++k) {
                        // A refused sample keeps its identity cells and its values in other
                        // spaces; only this space's own cells stay unset.
                        if (colors[k].codes[s] != RESULT_OK) continue;
                        const SpektrelBatchColor& color = colors[k].values[s];
                        const float values[3] = {color.value1, color.value2, color.value3};
                        for (int v = 0; v < 3; ++v) {
                            // The library marks "no temperature" with the largest float.
                            if (values[v] != SPEKTREL_NO_VALUE) {
                                // Spaces sharing a column write the same cell, but always within
                                // one row and therefore on one thread.
                                table.SetNumber(row, spaceColumns[k][static_cast<std::size_t>(v)], values[v]);
                            }
                        }
                    }
                }
            });
            for (std::size_t s = 0; s < chunk.Size(); ++s) {
                const SampleIdentity& sample = chunk.samples[s];
                for (std::size_t k = 0; k < spaces.size(); ++k) {
                    if (colors[k].codes[s] != RESULT_OK) {
                        diagnostics().SampleError(SampleWhere(sample) + ": " + spaces[k]->option + ": " +
                                                  DescribeCall("_SpectrumToColor", colors[k].codes[s]));
                        continue;
                    }
                    const SpektrelBatchColor& color = colors[k].values[s];
                    // One marked value is enough for the note; the remaining values of that sample
                    // were still written above.
                    if (color.value1 == SPEKTREL_NO_VALUE || color.value2 == SPEKTREL_NO_VALUE ||
                        color.value3 == SPEKTREL_NO_VALUE) {
                        samplesWithoutTemperature++;
                        diagnostics().Note(
                            SampleWhere(sample) +
                            ": no correlated colour temperature (the "
                            "chromaticity is too far from the Planckian locus, or outside 2300 K "
                            "to 20000 K)");
                    }
                }
            }
            // Rows are handed over only once their cells are complete.
            output.TakeRows(table);
        });
    });
    if (samplesWithoutTemperature > 0) {
        table.footnotes.push_back(
            "-: no correlated colour temperature (the chromaticity lies too far from the "
            "Planckian locus, or outside 2300 K to 20000 K).");
    }
    // The exit status reports a data error if any sample or file failed, even though the other
    // results were written.
    return FinishRun(output, table);
}

}  // namespace

// spektrel color
RegisteredCommand RegisterColorCommand(CLI::App& app) {
    // The parser writes into these fields after this function has returned, so the struct is
    // shared with the callback to keep it alive.
    auto options = std::make_shared<ColorCommandOptions>();
    CLI::App* command = app.add_subcommand("color", "Colour values of reflectance or light-source spectra");
    command->alias("colour");
    AddSpectraFiles(*command, options->files);
    AddColorimetryOptions(*command, options->colorimetry);
    AddInputOptions(*command, options->input);
    command
        ->add_option("--space", options->spaces, "Colour spaces, comma separated: lab, lch, xyz, yxy, hunter")
        ->capture_default_str();
    command->add_option(
        "--source", options->source,
        "The spectra are light sources: xyz, yxy or cct (comma separated); computed with the "
        "2° observer, as CIE 15 computes correlated colour temperature, unless --observer 10");
    AddThreadsOption(*command, options->threads);
    AddOutputOptions(*command, options->output);
    return {command, [options, command] {
                diagnostics().SetQuiet(options->output.quiet);
                // Counts are meaningful only after parsing, hence here and not at registration.
                // Typing the default value still counts as given.
                options->illuminantGiven = command->count("--illuminant") > 0;
                options->spaceGiven = command->count("--space") > 0;
                options->scaleGiven = command->count("--scale") > 0;
                options->observerGiven = command->count("--observer") > 0;
                return RunColor(*options);
            }};
}

}  // namespace spektrel::cli
