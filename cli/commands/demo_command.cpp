/*
 * Runs the whole measuring chain on a built-in synthetic instrument, so that it needs no input
 * file. Each sample's raw reading is turned into pre-radiance factors once, and from these a
 * radiance factor and a report row are computed for each illuminant in kDemoIlluminants. The
 * instrument, calibration and raw readings can also be saved as record files, which happens before
 * any colour is computed. A step that fails is reported as a sample error and leaves a row with
 * only the id and name, and the run goes on.
 */
#include <sys/stat.h>
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>

#include "commands/commands.h"
#include "commands/demo_instrument.h"
#include "commands/sample_report.h"
#include "common/diagnostics.h"
#include "common/errors.h"
#include "common/illuminants.h"
#include "common/text.h"
#include "io/file_io.h"
#include "io/record_files.h"
#include "library/exports.h"
#include "library/result_codes.h"

namespace spektrel::cli {
namespace {

// The options of the command as given on the command line.
struct DemoCommandOptions {
    OutputOptions output;
    std::string observer = "10";
    std::string recordsDirectory;  // --write-records
    int status = 0;
};

// The illuminants the demo evaluates every sample under.
constexpr int32_t kDemoIlluminants[] = {SPEKTREL_ILLUMINANT_D65, SPEKTREL_ILLUMINANT_A};

// "raw-02-brightened-paper.rec"
std::string RawFileName(std::size_t index, const std::string& name) {
    std::string number = std::to_string(index + 1);
    // Pads to two digits so that the names sort in sample order: index 1 gives "02" and index 11
    // gives "12". A number of three digits is left as it is.
    if (number.size() < 2) number.insert(0, 1, '0');
    return "raw-" + number + "-" + name + ".rec";
}

// The names of the records the demo writes, in the order it writes them.
std::vector<std::string> RecordNames(const DemoInstrument& demo) {
    // Has to list exactly the files that WriteDemoRecords writes, since the check against the -o
    // file knows only these names. Raw records get their name from RawFileName in both places.
    std::vector<std::string> names = {"instrument.rec", "calibration.rec"};
    for (std::size_t s = 0; s < demo.samples.size(); ++s) names.push_back(RawFileName(s, demo.samples[s].name));
    return names;
}

// Refuses, before any record is written, an -o file that is to be one of the
// records: the results would replace the record just written.
void RefuseOutputOverRecords(const std::string& output, const std::string& directory,
                             const std::vector<std::string>& names) {
    // Standard output cannot replace a record.
    if (output.empty() || output == "-") return;
    const std::size_t slash = output.find_last_of('/');
    // The directory part of the path: "out.rec" gives ".", "/out.rec" gives "/" and "a/b/out.rec"
    // gives "a/b".
    const std::string outputDirectory = slash == std::string::npos ? "." : slash == 0 ? "/" : output.substr(0, slash);
    const std::string outputName = slash == std::string::npos ? output : output.substr(slash + 1);
    struct stat first {}, second {};
    // An output directory that does not exist cannot be the records directory, which has been
    // created by now, so there is nothing to refuse.
    if (::stat(outputDirectory.c_str(), &first) != 0 || ::stat(directory.c_str(), &second) != 0) return;
    // Device and inode are compared instead of the text, so "rec", "./rec" and a symbolic link to
    // it all count as the same directory.
    if (first.st_dev != second.st_dev || first.st_ino != second.st_ino) return;
    for (const std::string& name : names) {
        if (name == outputName) {
            throw OutputError(output + ": is also the record " + directory + "/" + name +
                              " that --write-records writes, which the results would replace; "
                              "name another output file");
        }
    }
}

// Creates the directory if needed and writes all records into it.
void WriteDemoRecords(const DemoInstrument& demo, const std::string& directory, const std::string& output) {
    // Creates only the last part of the path; its parent must exist. An existing name is accepted
    // for now, even if it is a plain file, which the next check finds out.
    if (::mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) {
        throw DataError(directory + ": cannot create the directory: " + std::strerror(errno));
    }
    struct stat status {};
    // stat follows symbolic links, so a link to a directory is accepted.
    if (::stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        throw DataError(directory + ": not a directory");
    }
    // Placed between creating the directory and the first write: the comparison needs the
    // directory to exist, and a refusal must come before any record is written.
    RefuseOutputOverRecords(output, directory, RecordNames(demo));
    WriteInstrumentRecord(directory + "/instrument.rec", demo.instrument);
    WriteCalibrationRecord(directory + "/calibration.rec", demo.calibration);
    for (std::size_t s = 0; s < demo.samples.size(); ++s) {
        WriteRawRecord(directory + "/" + RawFileName(s, demo.samples[s].name), demo.samples[s].raw);
    }
    diagnostics().Note("wrote instrument.rec, calibration.rec and " + std::to_string(demo.samples.size()) +
                       " raw-NN-<name>.rec files to " + directory);
}

// "440 nm: condition 1 0.9312, condition 2 1.1203, D65 1.0962, A 0.9655"
std::string FluorescenceLine(const DemoSample& sample, const PreRadFactorResult& preRadiance,
                             const std::vector<std::vector<float>>& radianceFactors) {
    // Both indices mean the same wavelength on different grids of 10 nm steps: 360 + 8 × 10 = 440,
    // while a Spectrum36 starts two steps later, 380 + 6 × 10 = 440.
    constexpr int band = 6;       // 440 nm in a Spectrum36
    constexpr int gridPoint = 8;  // 440 nm on the 360..730 nm grid
    std::string line =
        sample.name + " at 440 nm: radiance factor " +
        FixedDecimals(preRadiance.preRadFactor1[gridPoint], 4) + " under condition 1 (UV cut), " +
        FixedDecimals(preRadiance.preRadFactor2[gridPoint], 4) + " under condition 2 (with UV)";
    // Entry i is labelled with illuminant i of kDemoIlluminants, so the caller must pass one
    // factor for each illuminant, in that order.
    for (std::size_t i = 0; i < radianceFactors.size(); ++i) {
        line +=
            ", " + FixedDecimals(radianceFactors[i][band], 4) + " for " + IlluminantName(kDemoIlluminants[i]);
    }
    return line;
}

// The whole chain on the synthetic instrument: raw readings to colour.
int RunDemo(const DemoCommandOptions& options) {
    // The format, observer and density status are all checked before the instrument is built, so a
    // wrong option leaves no records behind.
    ParseOutputFormat(options.output.format);
    RefuseOutputOverInputs(options.output.output, {});
    const int32_t observer = ObserverByDegrees(options.observer);
    const int32_t densityStatus = ResolveDensityStatus(options.status);
    std::unique_ptr<DemoInstrument> demo = BuildDemoInstrument();
    if (!options.recordsDirectory.empty()) WriteDemoRecords(*demo, options.recordsDirectory, options.output.output);

    LoadIlluminants();
    ResultTable table;
    table.title = "Spektrel demo: a synthetic 128-pixel instrument, " + std::to_string(demo->samples.size()) +
                  " samples, raw readings to colour (" + ObserverDegrees(observer) + "° observer)";
    table.keywords.emplace_back("OBSERVER", ObserverDegrees(observer) + " degree");
    table.keywords.emplace_back("DENSITY_STATUS", std::to_string(densityStatus));
    const std::size_t idColumn = table.AddColumn("SAMPLE_ID", "Id", false);
    const std::size_t nameColumn = table.AddColumn("SAMPLE_NAME", "Name", false);
    // The table for people shows each sample by itself, named in its heading.
    table.columns[idColumn].hiddenFromPeople = true;
    table.columns[nameColumn].hiddenFromPeople = true;
    ReportColumns columns = AddReportColumns(table, densityStatus, false);
    std::vector<std::string> fluorescenceNotes;

    // A working copy shared by all samples; demo->calibration itself stays as it was built.
    CalibrationData calibration = demo->calibration;
    for (std::size_t s = 0; s < demo->samples.size(); ++s) {
        const DemoSample& sample = demo->samples[s];
        const std::string id = std::to_string(s + 1);
        const std::string where = "demo sample " + id + " (" + sample.name + ")";
        const std::string group = "Sample " + id + ": " + sample.name + " (" + sample.description + ")";
        const PreRadiance preRadiance = ComputePreRadiance(sample.raw, demo->instrument, calibration);
        // Without pre-radiance no illuminant can be evaluated, so the sample gets a single row
        // instead of one for each illuminant.
        if (preRadiance.code != RESULT_OK) {
            diagnostics().SampleError(where + ": " + DescribeCall("_CalcPreRadFactor", preRadiance.code));
            const std::size_t row = table.AddRow(group);
            table.SetText(row, idColumn, id);
            table.SetText(row, nameColumn, sample.name);
            continue;
        }
        std::vector<std::vector<float>> radianceFactors;
        for (int32_t illuminant : kDemoIlluminants) {
            // The rows of one sample carry the same group text, which is the heading that names
            // the sample in the table for people.
            const std::size_t row = table.AddRow(group);
            table.SetText(row, idColumn, id);
            table.SetText(row, nameColumn, sample.name);
            const RadianceFactor factor = ComputeRadianceFactor(preRadiance.result, illuminant);
            if (factor.code != RESULT_OK) {
                diagnostics().SampleError(where + ": " + IlluminantName(illuminant) + ": " +
                                          DescribeCall("_CalcVirRadianceFactor", factor.code));
                // The row stays with its id and name, but nothing is added to radianceFactors,
                // which is then shorter than the list of illuminants.
                continue;
            }
            FillReportRow(table, columns, row, factor.values, Colorimetry{illuminant, observer, ""}, densityStatus,
                          where);
            radianceFactors.push_back(factor.values);
        }
        // The size test keeps the labels right: had D65 failed, the factor for A would stand at
        // index 0 and be printed as D65. The note is then left out.
        if (sample.name == "brightened-paper" && radianceFactors.size() == std::size(kDemoIlluminants)) {
            fluorescenceNotes.push_back(FluorescenceLine(sample, preRadiance.result, radianceFactors));
        }
    }
    AddReportFootnotes(table, columns);
    // Added after the report's own footnotes, so the fluorescence note comes last.
    for (const std::string& note : fluorescenceNotes) table.footnotes.push_back(note);
    // The table is written in one go here, since the demo has few samples and does not stream
    // rows.
    return FinishRun(table, options.output);
}

}  // namespace

// spektrel demo
RegisteredCommand RegisterDemoCommand(CLI::App& app) {
    // The parser writes into these fields after this function returns, so they are shared with the
    // returned run function, which keeps them alive.
    auto options = std::make_shared<DemoCommandOptions>();
    CLI::App* command =
        app.add_subcommand("demo", "Run the whole chain on a synthetic instrument (no input needed)");
    command->add_option("--observer", options->observer, "Standard observer in degrees: 2 or 10")
        ->capture_default_str();
    AddDensityStatusOption(*command, options->status);
    command->add_option("--write-records", options->recordsDirectory,
                        "Also save the instrument, calibration and raw records in DIR, for 'measure'");
    AddOutputOptions(*command, options->output);
    return {command, QuietRun(options, RunDemo)};
}

}  // namespace spektrel::cli
