/*
 * Turns raw instrument readings into colour values with the help of an instrument record and a
 * calibration record, and writes them as a table. Registration at the end binds the command line
 * to one shared options structure. The run reads the records, passes each reading through two
 * calculation stages and fills one row for each raw file that could be read. One calibration
 * object serves the whole loop. It goes back to its file only on request, after the results are
 * written and only if every reading was measured.
 */
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "io/file_io.h"
#include "commands/commands.h"
#include "commands/sample_report.h"
#include "common/diagnostics.h"
#include "common/errors.h"
#include "common/illuminants.h"
#include "common/text.h"
#include "io/record_files.h"
#include "library/exports.h"
#include "library/result_codes.h"

namespace spektrel::cli {
namespace {

// The options of the command as given on the command line.
struct MeasureCommandOptions {
    OutputOptions output;
    ColorimetryOptions colorimetry;
    std::string instrumentFile;
    std::string calibrationFile;
    std::vector<std::string> rawFiles;
    bool updateCalibration = false;
    bool withSpectrum = false;
    // The number as typed; the run works with what ResolveDensityStatus makes of it, not with this
    // field.
    int status = 0;
};

// Id and name of a raw file: "raw-02-brightened-paper.rec" gives "02" and
// "brightened-paper"; any other file its name without ".rec".
std::pair<std::string, std::string> RawFileIdentity(const std::string& path) {
    std::string stem =
        path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    // The size test keeps a file named just ".rec" from ending up with an empty id.
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".rec") == 0) stem.resize(stem.size() - 4);
    if (stem.compare(0, 4, "raw-") == 0) {
        // The search starts behind "raw-". In "raw-02-brightened-paper" it finds the dash at 6, so
        // the id is the 2 characters from 4, and the name starts at 7 and keeps its own dash.
        // "raw--x" has its dash at 4, which would give an empty id, so it falls through to the
        // whole stem, as does "raw-02" without a second dash.
        const std::size_t dash = stem.find('-', 4);
        if (dash != std::string::npos && dash > 4) return {stem.substr(4, dash - 4), stem.substr(dash + 1)};
    }
    return {stem, ""};
}

// "0x5"
std::string HexText(int32_t value) {
    // "0x", eight digits and the terminator take 11 characters at most. The cast prints the bits
    // of a negative value: -1 gives "0xFFFFFFFF".
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(value));
    return hex;
}

// Names the temporary files that killed updates of the calibration left
// beside it. They are not deleted: one may belong to an update running now.
void ReportUnfinishedUpdates(const std::string& calibrationFile) {
    for (const std::string& temporary : FindUnfinishedWrites(calibrationFile)) {
        diagnostics().Warn(temporary + ": left behind by an update of " + calibrationFile +
                           " that was killed before it finished; " + calibrationFile +
                           " itself is whole (the old or the new record) and this file is not needed: "
                           "delete it, unless an update is running right now");
    }
}

// The results first, written and on disk, and only then the calibration: a
// failed write-back never costs the results, and results that could not be
// written leave the calibration as it was, matching the readings on record.
int FinishRunThenUpdate(const ResultTable& table, const MeasureCommandOptions& options,
                        const CalibrationData& calibration) {
    int status = kExitSuccess;
    try {
        // The status is kept and returned after the update, so a successful write-back does not
        // hide what FinishRun reported.
        status = FinishRun(table, options.output);
    } catch (const OutputError& error) {
        throw OutputError(std::string(error.what()) + "; " + options.calibrationFile +
                          " was not updated (it is unchanged)");
    }
    // An empty output name and "-" are both described as standard output.
    const std::string where = options.output.output.empty() || options.output.output == "-"
                                  ? "to standard output"
                                  : "to " + options.output.output;
    try {
        WriteCalibrationRecord(options.calibrationFile, calibration);
    } catch (const DataError& error) {
        throw CalibrationNotUpdatedError(std::string(error.what()) + "; the calibration was not updated, " +
                                         "and the results were written " + where);
    }
    diagnostics().Note(options.calibrationFile + ": updated with the measured conditions and compensated offsets");
    return status;
}

// Raw readings through _CalcPreRadFactor and _CalcVirRadianceFactor to colour.
int RunMeasure(const MeasureCommandOptions& options) {
    // The returned format is not used here. The call comes first so that a format it rejects ends
    // the run before any record is read.
    ParseOutputFormat(options.output.format);
    std::vector<std::string> inputs = options.rawFiles;
    inputs.insert(inputs.end(),
                  {options.instrumentFile, options.calibrationFile, options.colorimetry.userIlluminantFile});
    try {
        RefuseOutputOverInputs(options.output.output, inputs);
    } catch (const OutputError& error) {
        // Without --update-calibration nobody expects a change to the calibration, so the error
        // goes on unaltered.
        if (!options.updateCalibration) throw;
        throw OutputError(std::string(error.what()) + "; " + options.calibrationFile +
                          " was not updated (it is unchanged)");
    }
    const Colorimetry colorimetry = ResolveColorimetry(options.colorimetry);
    const int32_t densityStatus = ResolveDensityStatus(options.status);

    const InstrumentRecord instrument = ReadInstrumentRecord(options.instrumentFile);
    // Not const: each ComputePreRadiance call below gets this object, and the same object is what
    // FinishRunThenUpdate writes back.
    CalibrationData calibration = ReadCalibrationRecord(options.calibrationFile);
    ReportUnfinishedUpdates(options.calibrationFile);
    // A raw file that cannot be read is named and left out; the others are measured.
    std::vector<RawSignalRecord> raws;
    // Runs parallel to raws: rawFiles[r] is the file of raws[r]. If ReadRawRecord throws, neither
    // vector grows, so they stay in step and the two empty callbacks have nothing to undo.
    std::vector<std::string> rawFiles;
    ForEachFile(
        options.rawFiles,
        [&](const std::string& file) {
            raws.push_back(ReadRawRecord(file));
            rawFiles.push_back(file);
        },
        [] {}, [] {});
    LoadIlluminants();
    RegisterUserIlluminantIfNeeded(colorimetry);

    ResultTable table;
    table.title = "Measurement of " + Join(options.rawFiles, ", ") + " (" + colorimetry.Label() + ")";
    table.keywords.emplace_back("ILLUMINANT", IlluminantName(colorimetry.illuminant));
    table.keywords.emplace_back("OBSERVER", ObserverDegrees(colorimetry.observer) + " degree");
    table.keywords.emplace_back("DENSITY_STATUS", std::to_string(densityStatus));
    const std::size_t idColumn = table.AddColumn("SAMPLE_ID", "Id", false);
    const std::size_t nameColumn = table.AddColumn("SAMPLE_NAME", "Name", false);
    ReportColumns columns = AddReportColumns(table, densityStatus, options.withSpectrum);

    // Starts as false when a raw file was left out above: with three files given and two read, the
    // calibration stays as it was even if both are measured.
    bool allMeasured = raws.size() == options.rawFiles.size();
    for (std::size_t r = 0; r < raws.size(); ++r) {
        const std::string& file = rawFiles[r];
        const auto [rawId, rawName] = RawFileIdentity(file);
        const std::string id = ValidatedName(rawId, "id", file);
        const std::string name = ValidatedName(rawName, "name", file);
        // The row is added before the calculation, so a sample that fails below still appears with
        // its id and name but without colour values.
        const std::size_t row = table.AddRow();
        table.SetText(row, idColumn, id);
        table.SetText(row, nameColumn, name);
        const PreRadiance preRadiance = ComputePreRadiance(raws[r], instrument, calibration);
        if (preRadiance.code != RESULT_OK) {
            std::string message = file + ": " + DescribeCall("_CalcPreRadFactor", preRadiance.code);
            // The flags are added for this code only, since they explain the refusal; flags of 5
            // appear as "0x5".
            if (preRadiance.code == CALIB_ERR_CALIBRATION_FLAGS) {
                message +=
                    " (the flags in " + options.calibrationFile + " are " + HexText(calibration.flags) + ")";
            }
            diagnostics().SampleError(message);
            allMeasured = false;
            continue;
        }
        const RadianceFactor factor = ComputeRadianceFactor(preRadiance.result, colorimetry.illuminant);
        if (factor.code != RESULT_OK) {
            diagnostics().SampleError(file + ": " + DescribeCall("_CalcVirRadianceFactor", factor.code));
            allMeasured = false;
            continue;
        }
        FillReportRow(table, columns, row, factor.values, colorimetry, densityStatus, file);
    }
    AddReportFootnotes(table, columns);

    if (options.updateCalibration && allMeasured) return FinishRunThenUpdate(table, options, calibration);
    // The results of the readings that did succeed are still written; only the write-back is
    // dropped.
    if (options.updateCalibration) {
        diagnostics().Warn(options.calibrationFile + ": not updated, because a measurement failed");
    }
    return FinishRun(table, options.output);
}

}  // namespace

// spektrel measure
RegisteredCommand RegisterMeasureCommand(CLI::App& app) {
    // CLI11 keeps references to these fields and fills them when it parses, after this function
    // has returned. The shared pointer handed to QuietRun keeps them alive until the command runs.
    auto options = std::make_shared<MeasureCommandOptions>();
    CLI::App* command =
        app.add_subcommand("measure", "Colour of raw instrument readings through the whole chain");
    command->add_option("--instrument", options->instrumentFile, "Instrument record file (42264 bytes)")
        ->required();
    command->add_option("--calibration", options->calibrationFile, "Calibration record file (9360 bytes)")
        ->required();
    command->add_option("--raw", options->rawFiles, "Raw reading files (1584 bytes each)")->required();
    AddColorimetryOptions(*command, options->colorimetry);
    AddDensityStatusOption(*command, options->status);
    command->add_flag("--update-calibration", options->updateCalibration,
                      "Write the measured conditions and compensated offsets back into the calibration file");
    command->add_flag("--spectrum", options->withSpectrum, "Also give the 36 radiance factors 380 to 730 nm");
    AddOutputOptions(*command, options->output);
    return {command, QuietRun(options, RunMeasure)};
}

}  // namespace spektrel::cli
