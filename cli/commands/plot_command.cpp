#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <memory>

#include "commands/command_support.h"
#include "commands/commands.h"
#include "commands/srgb.h"
#include "common/diagnostics.h"
#include "common/errors.h"
#include "common/illuminants.h"
#include "common/text.h"
#include "io/file_io.h"
#include "library/exports.h"
#include "library/result_codes.h"
#include "spektrel.h"

namespace spektrel::cli {
namespace {

// The options of the command as given on the command line.
struct PlotCommandOptions {
    ColorimetryOptions colorimetry;
    InputOptions input;
    std::vector<std::string> files;
    std::string output;
    std::string title;
    bool source = false;
    bool quiet = false;  // -q: no notes on standard error
};

// Curve colours for light sources, which have no swatch colour of their own.
constexpr std::array<int, 3> kLightColors[8] = {{31, 119, 180}, {255, 127, 14}, {44, 160, 44}, {214, 39, 40},
                                                {148, 103, 189}, {140, 86, 75}, {227, 119, 194}, {127, 127, 127}};

// The last component of a path, for legends ("standard input" stays whole).
std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A report with more curves than this is unreadable; the rest is left out with a warning.
constexpr std::size_t kMostCurves = 200;

// Geometry of the report, in SVG user units.
constexpr double kPlotLeft = 70.0, kPlotTop = 60.0, kPlotWidth = 560.0, kPlotHeight = 360.0;
// The plot ends at x = 70 + 560 = 630, so the legend starts 40 units to its right. A row of 36
// holds a swatch of 28 and a gap of 8.
constexpr double kLegendLeft = 670.0, kLegendRowHeight = 36.0, kWidth = 1000.0;

// One decimal is plenty for coordinates.
std::string Coordinate(double value) {
    return FixedDecimals(value, 1);
}

// A curve colour that shows on white paper: light swatch colours are darkened.
std::string CurveColor(std::array<int, 3> rgb) {
    // The weights are applied to the encoded 8-bit channels, not to linear light, so this is only
    // a rough lightness from 0 to 1. White gives 1.0, hence a scale of 0.6 and 153 per channel,
    // #999999. One factor for all three channels roughly keeps the hue, and being below 1 it
    // cannot push a channel past 255.
    const double luminance = (0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2]) / 255.0;
    if (luminance > 0.6) {
        const double scale = 0.6 / luminance;
        for (int& channel : rgb) channel = static_cast<int>(std::lround(channel * scale));
    }
    return HexColor(rgb);
}

struct PlottedSample {
    SampleIdentity identity;
    std::vector<float> values;         // the 36 bands the colour is computed from
    std::vector<double> wavelengths;   // the file's own wavelengths
    std::vector<double> fileValues;    // the file's own values on the plotted scale
    std::array<int, 3> rgb{};
    bool hasColor = false;
    std::string labText;  // CIELAB, or the chromaticity and CCT of a light source
};

// "x 0.3721  y 0.3751  CCT 4226 K" of a light source (2° observer, as CIE 15 gives CCT).
std::string LightSourceLabel(const std::vector<float>& power) {
    const ColorResult xyy = SpectrumColor(power, COLOR_YXY, OBSERVER_2_DEGREE, SPEKTREL_ILLUMINANT_LIGHT_SOURCE);
    if (xyy.code != RESULT_OK) return "no chromaticity";
    std::string text = "x " + FixedDecimals(xyy.values[0], 4) + "  y " + FixedDecimals(xyy.values[1], 4);
    const ColorResult cct = SpectrumColor(power, COLOR_CCT, OBSERVER_2_DEGREE, SPEKTREL_ILLUMINANT_LIGHT_SOURCE);
    if (cct.code == RESULT_OK && cct.values[1] != SPEKTREL_NO_VALUE) {
        text += "  CCT " + FixedDecimals(cct.values[1], 0) + " K";
    } else {
        text += "  no CCT";
    }
    return text;
}

// An SVG report: spectral curves on the left (the file's own points, the 36
// bands used marked), per sample on the right its file and name with a
// swatch and CIELAB values, or for light sources (relative spectral power)
// the chromaticity and correlated colour temperature.
int RunPlot(const PlotCommandOptions& options) {
    std::vector<std::string> inputs = options.files;
    inputs.push_back(options.colorimetry.userIlluminantFile);
    RefuseOutputOverInputs(options.output, inputs);
    const Colorimetry colorimetry = ResolveColorimetry(options.colorimetry);
    const SpectraOptions input = ResolveInput(options.input);
    RegisterUserIlluminantIfNeeded(colorimetry, input);
    // Every file is read to its end, so that a bad file writes no report, but only the first curves are kept.
    std::vector<PlottedSample> samples;
    std::size_t spectraRead = 0;
    SpectraChunk chunk;
    std::size_t samplesBefore = 0;
    ForEachFile(
        options.files,
        [&](const std::string& path) {
            SpectraFile file(path, options.source ? SpectrumKind::LightSource : SpectrumKind::Reflectance, input);
            while (file.Next(chunk)) {
                for (std::size_t s = 0; s < chunk.Size() && samples.size() < kMostCurves; ++s) {
                    PlottedSample sample{chunk.samples[s], chunk.Spectrum(s), file.Wavelengths(), {}, {}, false, ""};
                    for (double value : file.FileSamples()[s].values) sample.fileValues.push_back(value / file.Divisor());
                    samples.push_back(std::move(sample));
                }
            }
            spectraRead += file.SamplesRead();
        },
        [&] { samplesBefore = samples.size(); }, [&] { samples.resize(samplesBefore); });
    if (spectraRead > kMostCurves) {
        diagnostics().Warn("the files hold " + std::to_string(spectraRead) +
                           " spectra; the report shows the first " + std::to_string(kMostCurves));
    }
    double top = 1.0;
    double shortest = 380.0;
    double longest = 730.0;
    for (PlottedSample& sample : samples) {
        shortest = std::min(shortest, sample.wavelengths.front());
        longest = std::max(longest, sample.wavelengths.back());
        if (options.source) {
            // Relative spectral power: each distribution scaled to its largest value.
            sample.labText = LightSourceLabel(sample.values);
            double largest = 0.0;
            for (double value : sample.fileValues) largest = std::max(largest, value);
            for (float value : sample.values) largest = std::max(largest, static_cast<double>(value));
            if (largest > 0.0) {
                for (double& value : sample.fileValues) value /= largest;
                for (float& value : sample.values) value = static_cast<float>(value / largest);
            }
            continue;
        }
        for (double value : sample.fileValues) top = std::max(top, value);
        for (float value : sample.values) top = std::max(top, static_cast<double>(value));
        // The swatch is sRGB, which is defined for D65 and the 2° observer.
        const ColorResult xyz =
            SpectrumColor(sample.values, COLOR_XYZ, OBSERVER_2_DEGREE, SPEKTREL_ILLUMINANT_D65);
        if (xyz.code == RESULT_OK) {
            sample.rgb = XyzToSrgb8(xyz.values[0], xyz.values[1], xyz.values[2]);
            sample.hasColor = true;
        } else {
            diagnostics().SampleError(SampleWhere(sample.identity) +
                                      ": swatch: " + DescribeCall("_SpectrumToColor", xyz.code));
        }
        const ColorResult lab =
            SpectrumColor(sample.values, COLOR_LAB, colorimetry.observer, colorimetry.illuminant);
        if (lab.code == RESULT_OK) {
            sample.labText = "L* " + FixedDecimals(lab.values[0], 2) + "  a* " +
                             FixedDecimals(lab.values[1], 2) + "  b* " + FixedDecimals(lab.values[2], 2);
        } else {
            sample.labText = "no CIELAB value";
            diagnostics().SampleError(SampleWhere(sample.identity) + ": " +
                                      DescribeCall("_SpectrumToColor", lab.code));
        }
    }
    top = std::ceil(top * 10.0 - 1e-9) / 10.0;

    const double height =
        std::max(kPlotTop + kPlotHeight + 70.0, kPlotTop + kLegendRowHeight * samples.size() + 40.0);
    // The axis spans the files' own wavelengths, the 36 bands at least.
    shortest = std::floor(shortest / 10.0) * 10.0;
    longest = std::ceil(longest / 10.0) * 10.0;
    auto xOf = [&](double nm) { return kPlotLeft + (nm - shortest) / (longest - shortest) * kPlotWidth; };
    auto yOf = [&](double value) { return kPlotTop + kPlotHeight - value / top * kPlotHeight; };
    const std::string title =
        options.title.empty() ? "Spectra of " + InputNames(options.files) : options.title;

    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Coordinate(kWidth) + "\" height=\"" +
           Coordinate(height) + "\" viewBox=\"0 0 " + Coordinate(kWidth) + " " + Coordinate(height) +
           "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    svg += "<text x=\"" + Coordinate(kPlotLeft) + "\" y=\"30\" font-size=\"16\" font-weight=\"bold\">" +
           XmlEscape(title) + "</text>\n";
    svg += "<text x=\"" + Coordinate(kPlotLeft) + "\" y=\"48\" fill=\"#555555\">" +
           XmlEscape(options.source
                         ? std::string("Relative spectral power (each to its largest value); chromaticity and CCT, "
                                       "2° observer; dots: the 36 bands used")
                         : "Reflectance factor; CIELAB " + colorimetry.Label() +
                               "; swatches sRGB (D65/2°); dots: the 36 bands used") +
           "</text>\n";
    // Grid and axes.
    for (int nm = static_cast<int>(std::ceil(shortest / 50.0) * 50.0); nm <= longest; nm += 50) {
        svg += "<line x1=\"" + Coordinate(xOf(nm)) + "\" y1=\"" + Coordinate(kPlotTop) + "\" x2=\"" +
               Coordinate(xOf(nm)) + "\" y2=\"" + Coordinate(kPlotTop + kPlotHeight) +
               "\" stroke=\"#e0e0e0\"/>\n";
        svg += "<text x=\"" + Coordinate(xOf(nm)) + "\" y=\"" + Coordinate(kPlotTop + kPlotHeight + 18) +
               "\" text-anchor=\"middle\">" + std::to_string(nm) + "</text>\n";
    }
    for (int step = 0; step <= static_cast<int>(std::lround(top * 10.0)); ++step) {
        const double value = step / 10.0;
        if (step % 2 != 0 && top > 0.6) continue;
        svg += "<line x1=\"" + Coordinate(kPlotLeft) + "\" y1=\"" + Coordinate(yOf(value)) + "\" x2=\"" +
               Coordinate(kPlotLeft + kPlotWidth) + "\" y2=\"" + Coordinate(yOf(value)) + "\" stroke=\"" +
               (step == 10 ? "#b0b0b0" : "#e0e0e0") + "\"/>\n";
        svg += "<text x=\"" + Coordinate(kPlotLeft - 8) + "\" y=\"" + Coordinate(yOf(value) + 4) +
               "\" text-anchor=\"end\">" + FixedDecimals(value, 1) + "</text>\n";
    }
    svg += "<rect x=\"" + Coordinate(kPlotLeft) + "\" y=\"" + Coordinate(kPlotTop) + "\" width=\"" +
           Coordinate(kPlotWidth) + "\" height=\"" + Coordinate(kPlotHeight) +
           "\" fill=\"none\" stroke=\"#333333\"/>\n";
    svg += "<text x=\"" + Coordinate(kPlotLeft + kPlotWidth / 2) + "\" y=\"" +
           Coordinate(kPlotTop + kPlotHeight + 40) + "\" text-anchor=\"middle\">Wavelength (nm)</text>\n";
    const std::string axisMiddle = Coordinate(kPlotTop + kPlotHeight / 2);
    svg += "<text x=\"22\" y=\"" + axisMiddle + "\" text-anchor=\"middle\" transform=\"rotate(-90 22 " +
           axisMiddle + ")\">" + (options.source ? "Relative spectral power" : "Reflectance factor") +
           "</text>\n";
    // Curves and legend.
    for (std::size_t s = 0; s < samples.size(); ++s) {
        const PlottedSample& sample = samples[s];
        const std::string stroke = sample.hasColor ? CurveColor(sample.rgb) : CurveColor(kLightColors[s % 8]);
        // The file's own points as the curve.
        std::string points;
        for (std::size_t i = 0; i < sample.fileValues.size(); ++i) {
            if (i != 0) points += ' ';
            const double value = std::clamp(sample.fileValues[i], 0.0, top);
            points += Coordinate(xOf(sample.wavelengths[i])) + "," + Coordinate(yOf(value));
        }
        // The legend names the sample and its file: ids repeat across files.
        const std::string label = sample.identity.name.empty()
                                      ? sample.identity.id
                                      : sample.identity.id + " " + sample.identity.name;
        const std::string fileLabel = BaseName(sample.identity.file);
        svg += "<polyline fill=\"none\" stroke=\"" + stroke + "\" stroke-width=\"1.4\" points=\"" + points +
               "\"><title>" + XmlEscape(label + " (" + sample.identity.file + ")") + "</title></polyline>\n";
        // The 36 bands the colour values come from, marked.
        svg += "<g fill=\"" + stroke + "\">";
        for (std::size_t band = 0; band < sample.values.size(); ++band) {
            const double value = std::clamp(static_cast<double>(sample.values[band]), 0.0, top);
            svg += "<circle cx=\"" + Coordinate(xOf(380.0 + 10.0 * band)) + "\" cy=\"" + Coordinate(yOf(value)) +
                   "\" r=\"1.8\"/>";
        }
        svg += "</g>\n";
        const double rowTop = kPlotTop + kLegendRowHeight * s;
        svg += "<rect x=\"" + Coordinate(kLegendLeft) + "\" y=\"" + Coordinate(rowTop) +
               "\" width=\"28\" height=\"28\" fill=\"" +
               (sample.hasColor ? HexColor(sample.rgb) : options.source ? stroke : std::string("none")) +
               "\" stroke=\"#777777\"/>\n";
        svg += "<text x=\"" + Coordinate(kLegendLeft + 38) + "\" y=\"" + Coordinate(rowTop + 11) + "\">" +
               XmlEscape(label) + "</text>\n";
        svg += "<text x=\"" + Coordinate(kLegendLeft + 38) + "\" y=\"" + Coordinate(rowTop + 26) +
               "\" fill=\"#555555\">" + XmlEscape(fileLabel + ": " + sample.labText) + "</text>\n";
    }
    svg += "</svg>\n";
    return FinishRunWithText(options.output, svg);
}

}  // namespace

// spektrel plot
RegisteredCommand RegisterPlotCommand(CLI::App& app) {
    auto options = std::make_shared<PlotCommandOptions>();
    CLI::App* command = app.add_subcommand("plot", "SVG report of spectral curves with colour swatches");
    AddSpectraFiles(*command, options->files);
    RefuseEmptyOutputName(
        *command->add_option("-o,--output", options->output, "The SVG file to write ('-' for standard output)")
             ->required());
    command->add_option("--title", options->title, "Title of the report");
    command->add_flag("--source", options->source,
                      "The spectra are light sources: drawn as relative spectral power, labelled with their "
                      "chromaticity x, y and correlated colour temperature (2° observer)");
    AddColorimetryOptions(*command, options->colorimetry);
    AddInputOptions(*command, options->input);
    command->add_flag("-q,--quiet", options->quiet, "No notes on standard error (warnings and errors stay)");
    return {command, [options] {
                diagnostics().SetQuiet(options->quiet);
                return RunPlot(*options);
            }};
}

}  // namespace spektrel::cli
