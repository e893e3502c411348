#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <memory>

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
};

// A report with more curves than this is unreadable; the rest is left out with a warning.
constexpr std::size_t kMostCurves = 200;

// Geometry of the report, in SVG user units.
constexpr double kPlotLeft = 70.0, kPlotTop = 60.0, kPlotWidth = 560.0, kPlotHeight = 360.0;
constexpr double kLegendLeft = 670.0, kLegendRowHeight = 36.0, kWidth = 1000.0;

// One decimal is plenty for coordinates.
std::string Coordinate(double value) {
    return FixedDecimals(value, 1);
}

// A curve colour that shows on white paper: light swatch colours are darkened.
std::string CurveColor(std::array<int, 3> rgb) {
    const double luminance = (0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2]) / 255.0;
    if (luminance > 0.6) {
        const double scale = 0.6 / luminance;
        for (int& channel : rgb) channel = static_cast<int>(std::lround(channel * scale));
    }
    return HexColor(rgb);
}

struct PlottedSample {
    SampleIdentity identity;
    std::vector<float> values;
    std::array<int, 3> rgb{};
    bool hasColor = false;
    std::string labText;
};

// An SVG report: spectral curves on the left, a swatch and CIELAB values per sample on the right.
int RunPlot(const PlotCommandOptions& options) {
    std::vector<std::string> inputs = options.files;
    inputs.push_back(options.colorimetry.userIlluminantFile);
    RefuseOutputOverInputs(options.output, inputs);
    const Colorimetry colorimetry = ResolveColorimetry(options.colorimetry);
    const SpectraOptions input = ResolveInput(options.input);
    RegisterUserIlluminantIfNeeded(colorimetry);
    // Every file is read to its end, so that a bad file writes no report, but only the first curves are kept.
    std::vector<PlottedSample> samples;
    std::size_t spectraRead = 0;
    SpectraChunk chunk;
    for (const std::string& path : options.files) {
        SpectraFile file(path, SpectrumKind::Reflectance, input);
        while (file.Next(chunk)) {
            for (std::size_t s = 0; s < chunk.Size() && samples.size() < kMostCurves; ++s) {
                samples.push_back({chunk.samples[s], chunk.Spectrum(s), {}, false, ""});
            }
        }
        spectraRead += file.SamplesRead();
    }
    if (spectraRead > kMostCurves) {
        diagnostics().Warn("the files hold " + std::to_string(spectraRead) +
                           " spectra; the report shows the first " + std::to_string(kMostCurves));
    }
    double top = 1.0;
    for (PlottedSample& sample : samples) {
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
    auto xOf = [](double nm) { return kPlotLeft + (nm - 380.0) / 350.0 * kPlotWidth; };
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
           XmlEscape("Reflectance factor; CIELAB " + colorimetry.Label() + "; swatches sRGB (D65/2°)") +
           "</text>\n";
    // Grid and axes.
    for (int nm = 400; nm <= 700; nm += 50) {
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
           axisMiddle + ")\">Reflectance factor</text>\n";
    // Curves and legend.
    for (std::size_t s = 0; s < samples.size(); ++s) {
        const PlottedSample& sample = samples[s];
        const std::string stroke = sample.hasColor ? CurveColor(sample.rgb) : "#000000";
        std::string points;
        for (std::size_t band = 0; band < sample.values.size(); ++band) {
            if (band != 0) points += ' ';
            const double value = std::clamp(static_cast<double>(sample.values[band]), 0.0, top);
            points += Coordinate(xOf(380.0 + 10.0 * band)) + "," + Coordinate(yOf(value));
        }
        const std::string label = sample.identity.name.empty()
                                      ? sample.identity.id
                                      : sample.identity.id + " " + sample.identity.name;
        svg += "<polyline fill=\"none\" stroke=\"" + stroke + "\" stroke-width=\"1.8\" points=\"" + points +
               "\"><title>" + XmlEscape(label) + "</title></polyline>\n";
        const double rowTop = kPlotTop + kLegendRowHeight * s;
        svg += "<rect x=\"" + Coordinate(kLegendLeft) + "\" y=\"" + Coordinate(rowTop) +
               "\" width=\"28\" height=\"28\" fill=\"" +
               (sample.hasColor ? HexColor(sample.rgb) : std::string("none")) + "\" stroke=\"#777777\"/>\n";
        svg += "<text x=\"" + Coordinate(kLegendLeft + 38) + "\" y=\"" + Coordinate(rowTop + 11) + "\">" +
               XmlEscape(label) + "</text>\n";
        svg += "<text x=\"" + Coordinate(kLegendLeft + 38) + "\" y=\"" + Coordinate(rowTop + 26) +
               "\" fill=\"#555555\">" + XmlEscape(sample.labText) + "</text>\n";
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
    command->add_option("-o,--output", options->output, "The SVG file to write ('-' for standard output)")
        ->required();
    command->add_option("--title", options->title, "Title of the report");
    AddColorimetryOptions(*command, options->colorimetry);
    AddInputOptions(*command, options->input);
    return {command, [options] { return RunPlot(*options); }};
}

}  // namespace spektrel::cli
