// spektrel: colour calculations and instrument measurements from the command
// line, through the nine exports of the Spektrel library.
#include <CLI/CLI.hpp>

#include <iostream>
#include <new>

#include "commands.h"
#include "diagnostics.h"
#include "errors.h"
#include "illuminants.h"

namespace spektrel::cli {
namespace {

constexpr const char* kExitCodes =
    "Exit status: 0 success; 1 a data error (a file that is missing, unreadable or malformed, "
    "a value that is not a number, a library result other than 0); 2 a usage error (unknown "
    "command or option, bad option value, unknown illuminant name).";

// Every option value of every command; one command runs per process.
struct CommandLine {
    DemoCommandOptions demo;
    ColorCommandOptions color;
    DeltaECommandOptions deltaE;
    IndexCommandOptions index;
    DensityCommandOptions density;
    MeasureCommandOptions measure;
    PlotCommandOptions plot;
};

// --format, --output, --quiet.
void AddOutputOptions(CLI::App& command, OutputOptions& output) {
    command.add_option("--format", output.format, "Output format: table, csv, json or cgats")
        ->capture_default_str();
    command.add_option("-o,--output", output.output, "Write the results to FILE instead of standard output");
    command.add_flag("-q,--quiet", output.quiet, "No progress lines on standard error");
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
    command
        .add_option("--scale", colorimetry.scale,
                    "Spectral values are in percent or factor (1.0 = perfect white)")
        ->capture_default_str();
}

// spektrel demo
void AddDemoCommand(CLI::App& app, DemoCommandOptions& demo) {
    CLI::App* command =
        app.add_subcommand("demo", "Run the whole chain on a synthetic instrument (no input needed)");
    command->add_option("--observer", demo.observer, "Standard observer in degrees: 2 or 10")
        ->capture_default_str();
    command->add_option("--status", demo.status, "Density status, 0 to 4")->capture_default_str();
    command->add_option("--write-records", demo.recordsDirectory,
                        "Also save the instrument, calibration and raw records in DIR, for 'measure'");
    AddOutputOptions(*command, demo.output);
}

// spektrel color
void AddColorCommand(CLI::App& app, ColorCommandOptions& color) {
    CLI::App* command = app.add_subcommand("color", "Colour values of reflectance or light-source spectra");
    command->alias("colour");
    command->add_option("files", color.files, "CGATS or CSV files of spectra")->required();
    AddColorimetryOptions(*command, color.colorimetry);
    command->add_option("--space", color.spaces, "Colour spaces, comma separated: lab, lch, xyz, yxy, hunter")
        ->capture_default_str();
    command->add_option("--source", color.source,
                        "The spectra are light sources: xyz, yxy or cct (comma separated)");
    AddOutputOptions(*command, color.output);
}

// spektrel delta-e
void AddDeltaECommand(CLI::App& app, DeltaECommandOptions& deltaE) {
    CLI::App* command = app.add_subcommand("delta-e", "Colour differences of samples against a reference");
    command->add_option("--reference", deltaE.reference, "Reference: a spectra file or L*,a*,b*")->required();
    command->add_option("samples", deltaE.samples, "Samples: spectra files or L*,a*,b* triples")->required();
    command->add_option("--cmc", deltaE.cmcFactors, "CMC factors l:c")->capture_default_str();
    command->add_option("--cie94", deltaE.cie94Factors, "CIE94 factors kL:kC:kH")->capture_default_str();
    command->add_option("--ciede2000", deltaE.ciede2000Factors, "CIEDE2000 factors kL:kC:kH")
        ->capture_default_str();
    AddColorimetryOptions(*command, deltaE.colorimetry);
    AddOutputOptions(*command, deltaE.output);
}

// spektrel index
void AddIndexCommand(CLI::App& app, IndexCommandOptions& index) {
    CLI::App* command = app.add_subcommand("index", "ISO brightness, CIE whiteness and tint");
    command->add_option("files", index.files, "CGATS or CSV files of spectra")->required();
    AddColorimetryOptions(*command, index.colorimetry);
    AddOutputOptions(*command, index.output);
}

// spektrel density
void AddDensityCommand(CLI::App& app, DensityCommandOptions& density) {
    CLI::App* command = app.add_subcommand("density", "Red, green, blue and visual status densities");
    command->add_option("files", density.files, "CGATS or CSV files of spectra")->required();
    command->add_option("--status", density.status, "Density status, 0 to 4")->capture_default_str();
    command->add_option("--scale", density.scale, "Spectral values are in percent or factor")
        ->capture_default_str();
    AddOutputOptions(*command, density.output);
}

// spektrel measure
void AddMeasureCommand(CLI::App& app, MeasureCommandOptions& measure) {
    CLI::App* command =
        app.add_subcommand("measure", "Colour of raw instrument readings through the whole chain");
    command->add_option("--instrument", measure.instrumentFile, "Instrument record file (42264 bytes)")
        ->required();
    command->add_option("--calibration", measure.calibrationFile, "Calibration record file (9360 bytes)")
        ->required();
    command->add_option("--raw", measure.rawFiles, "Raw reading files (1584 bytes each)")->required();
    command->add_option("--illuminant", measure.illuminant, "Illuminant: " + IlluminantNames())
        ->capture_default_str();
    command->add_option("--observer", measure.observer, "Standard observer in degrees: 2 or 10")
        ->capture_default_str();
    command->add_option("--user-illuminant", measure.userIlluminantFile,
                        "Spectral power of the USER illuminant (97 values, 300 to 780 nm)");
    command->add_option("--status", measure.status, "Density status, 0 to 4")->capture_default_str();
    command->add_flag("--update-calibration", measure.updateCalibration,
                      "Write the measured conditions and compensated offsets back into the calibration file");
    command->add_flag("--spectrum", measure.withSpectrum, "Also give the 36 radiance factors 380 to 730 nm");
    AddOutputOptions(*command, measure.output);
}

// spektrel plot
void AddPlotCommand(CLI::App& app, PlotCommandOptions& plot) {
    CLI::App* command = app.add_subcommand("plot", "SVG report of spectral curves with colour swatches");
    command->add_option("files", plot.files, "CGATS or CSV files of spectra")->required();
    command->add_option("-o,--output", plot.output, "The SVG file to write ('-' for standard output)")
        ->required();
    command->add_option("--title", plot.title, "Title of the report");
    AddColorimetryOptions(*command, plot.colorimetry);
}

// CLI11 takes an unknown first word for a stray argument; this names it as the command it was meant to be.
void RefuseUnknownCommand(CLI::App& app, int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') return;
    for (CLI::App* command : app.get_subcommands({})) {
        if (command->check_name(argv[1])) return;
    }
    throw UsageError(
        std::string("unknown command '") + argv[1] +
        "'; the commands are demo, color, delta-e, index, density, measure and plot (see spektrel --help)");
}

// Parses the command line; false when help or the version was printed instead.
bool ParseCommandLine(CLI::App& app, int argc, char** argv) {
    RefuseUnknownCommand(app, argc, argv);
    try {
        app.parse(argc, argv);
        return true;
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
    } catch (const CLI::CallForAllHelp&) {
        std::cout << app.help("", CLI::AppFormatMode::All);
    } catch (const CLI::CallForVersion& version) {
        std::cout << version.what() << '\n';
    } catch (const CLI::ParseError& error) {
        // CLI11 raises a sub-command's help request from inside it, with status 0.
        if (error.get_exit_code() != 0)
            throw UsageError(std::string(error.what()) + " (see spektrel --help)");
        for (CLI::App* command : app.get_subcommands()) std::cout << command->help();
    }
    return false;
}

// Runs the command that was parsed.
int RunParsedCommand(CLI::App& app, CommandLine& line) {
    const auto parsed = [&](const char* name) { return app.get_subcommand(name)->parsed(); };
    if (parsed("demo")) {
        diagnostics().SetQuiet(line.demo.output.quiet);
        return RunDemo(line.demo);
    }
    if (parsed("color")) {
        CLI::App* command = app.get_subcommand("color");
        diagnostics().SetQuiet(line.color.output.quiet);
        line.color.illuminantGiven = command->count("--illuminant") > 0;
        line.color.spaceGiven = command->count("--space") > 0;
        line.color.scaleGiven = command->count("--scale") > 0;
        return RunColor(line.color);
    }
    if (parsed("delta-e")) {
        diagnostics().SetQuiet(line.deltaE.output.quiet);
        return RunDeltaE(line.deltaE);
    }
    if (parsed("index")) {
        diagnostics().SetQuiet(line.index.output.quiet);
        return RunIndex(line.index);
    }
    if (parsed("density")) {
        diagnostics().SetQuiet(line.density.output.quiet);
        return RunDensity(line.density);
    }
    if (parsed("measure")) {
        diagnostics().SetQuiet(line.measure.output.quiet);
        return RunMeasure(line.measure);
    }
    if (parsed("plot")) return RunPlot(line.plot);
    throw UsageError("no command given (see spektrel --help)");
}

// The whole command line, then the chosen command.
int Run(int argc, char** argv) {
    CLI::App app{"spektrel: colour from spectra and measurements, computed by the Spektrel library",
                 "spektrel"};
    app.footer(kExitCodes);
    app.require_subcommand(1, 1);
    app.set_version_flag("--version", std::string("spektrel ") + SPEKTREL_CLI_VERSION);
    CommandLine line;
    AddDemoCommand(app, line.demo);
    AddColorCommand(app, line.color);
    AddDeltaECommand(app, line.deltaE);
    AddIndexCommand(app, line.index);
    AddDensityCommand(app, line.density);
    AddMeasureCommand(app, line.measure);
    AddPlotCommand(app, line.plot);
    for (CLI::App* command : app.get_subcommands({})) command->footer(kExitCodes);
    if (!ParseCommandLine(app, argc, argv)) return kExitSuccess;
    return RunParsedCommand(app, line);
}

}  // namespace
}  // namespace spektrel::cli

// Maps the two kinds of failure to their exit status; nothing escapes as a crash.
int main(int argc, char** argv) {
    using namespace spektrel::cli;
    try {
        return Run(argc, argv);
    } catch (const UsageError& error) {
        std::cerr << "spektrel: usage error: " << error.what() << '\n';
        return kExitUsageError;
    } catch (const DataError& error) {
        std::cerr << "spektrel: error: " << error.what() << '\n';
        return kExitDataError;
    } catch (const std::bad_alloc&) {
        std::cerr << "spektrel: error: out of memory\n";
        return kExitDataError;
    } catch (const std::exception& error) {
        std::cerr << "spektrel: error: " << error.what() << '\n';
        return kExitDataError;
    }
}
