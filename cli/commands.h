// The sub-commands of the tool, each taking its parsed options and
// returning the exit status (UsageError and DataError propagate to main).
#ifndef SPEKTREL_CLI_COMMANDS_H
#define SPEKTREL_CLI_COMMANDS_H

#include <string>
#include <vector>

#include "command_support.h"

namespace spektrel::cli {

struct ColorCommandOptions {
    OutputOptions output;
    ColorimetryOptions colorimetry;
    std::vector<std::string> files;
    std::string spaces = "lab";
    std::string source;  // non-empty: light-source path
    // These flags tell an option typed by the user from one left at its default. The strings alone
    // cannot show it: spaces holds "lab" either way.
    bool illuminantGiven = false;
    bool spaceGiven = false;
    bool scaleGiven = false;
};
int RunColor(const ColorCommandOptions& options);

struct DeltaECommandOptions {
    OutputOptions output;
    ColorimetryOptions colorimetry;
    std::string reference;             // file or L,a,b
    std::vector<std::string> samples;  // files or L,a,b
    // The factors stay as colon-separated text here, two for CMC and three for each of the other
    // formulas. Nothing in this struct checks them.
    std::string cmcFactors = "2:1";
    std::string cie94Factors = "1:1:1";
    std::string ciede2000Factors = "1:1:1";
};
int RunDeltaE(const DeltaECommandOptions& options);

struct IndexCommandOptions {
    OutputOptions output;
    ColorimetryOptions colorimetry;
    std::vector<std::string> files;
};
int RunIndex(const IndexCommandOptions& options);

struct DensityCommandOptions {
    OutputOptions output;
    // Starts as "percent" rather than empty. ParseValueScale reads an empty name as "not stated",
    // so the default here is a definite scale.
    std::string scale = "percent";
    std::vector<std::string> files;
    // A plain number that may hold anything typed; ResolveDensityStatus accepts 0 to 4 and throws
    // UsageError otherwise.
    int status = 0;
};
int RunDensity(const DensityCommandOptions& options);

struct MeasureCommandOptions {
    OutputOptions output;
    // Illuminant and observer are loose strings here, not a ColorimetryOptions, so
    // ResolveColorimetry's check that USER and its file come together is not applied by passing
    // this struct on.
    std::string illuminant = "D65";
    std::string observer = "10";
    std::string userIlluminantFile;
    std::string instrumentFile;
    std::string calibrationFile;
    std::vector<std::string> rawFiles;
    bool updateCalibration = false;
    bool withSpectrum = false;
    int status = 0;
};
int RunMeasure(const MeasureCommandOptions& options);

struct DemoCommandOptions {
    OutputOptions output;
    std::string observer = "10";
    std::string recordsDirectory;  // --write-records
    int status = 0;
};
int RunDemo(const DemoCommandOptions& options);

struct PlotCommandOptions {
    ColorimetryOptions colorimetry;
    std::vector<std::string> files;
    // A bare path, not an OutputOptions: a plot carries no format name or quiet flag.
    std::string output;
    std::string title;
};
int RunPlot(const PlotCommandOptions& options);

}  // namespace spektrel::cli

#endif
