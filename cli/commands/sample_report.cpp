/*
 * Turns one reflectance spectrum into one row of a result table. AddReportColumns runs first and
 * returns the index of the first column of each group; FillReportRow then writes its results at
 * fixed offsets from those indices. FillReportRow also records in the same ReportColumns whether
 * whiteness was ever inapplicable, so AddReportFootnotes belongs after the last row. A refused
 * calculation goes to diagnostics() and leaves its cells unset, while the other groups of the row
 * are still computed.
 */
#include "sample_report.h"

#include "common/diagnostics.h"
#include "library/exports.h"
#include "library/result_codes.h"
#include "spektrel.h"

namespace spektrel::cli {

// Column set of the report.
ReportColumns AddReportColumns(ResultTable& table, int32_t densityStatus, bool withSpectrum) {
    // Only the first index of each group is kept, so the order of the AddColumn calls is binding.
    // FillReportRow writes C* to lab + 3, for example; a column inserted within a group would put
    // later values under the wrong headings.
    ReportColumns columns;
    columns.illuminant = table.AddColumn("ILLUMINANT", "Illuminant", false);
    columns.lab = table.AddColumn("LAB_L", "L*");
    table.AddColumn("LAB_A", "a*");
    table.AddColumn("LAB_B", "b*");
    table.AddColumn("LAB_C", "C*");
    table.AddColumn("LAB_H", "h", true, 1);
    columns.whiteness = table.AddColumn("CIE_WHITENESS", "W", true, 1);
    table.AddColumn("CIE_TINT", "T", true, 2);
    columns.brightness = table.AddColumn("ISO_BRIGHTNESS", "R457", true, 1);
    const std::string status = "S" + std::to_string(densityStatus) + " ";
    columns.density = table.AddColumn("D_RED", status + "D_R", true, 3);
    table.AddColumn("D_GREEN", status + "D_G", true, 3);
    table.AddColumn("D_BLUE", status + "D_B", true, 3);
    table.AddColumn("D_VIS", status + "D_V", true, 3);
    columns.withSpectrum = withSpectrum;
    columns.densityStatusText = std::to_string(densityStatus);
    if (withSpectrum) {
        for (int band = 0; band < SPEKTREL_SPECTRUM_BANDS; ++band) {
            // Band 0 is 380 nm and each band adds 10, so band 2 becomes SPECTRAL_NM400.
            const std::string nm = std::to_string(380 + 10 * band);
            const std::size_t column = table.AddColumn("SPECTRAL_NM" + nm, nm, true, 4);
            if (band == 0) columns.spectrum = column;
        }
    }
    return columns;
}

// Colour, indices and densities of one spectrum into one row.
void FillReportRow(ResultTable& table, ReportColumns& columns, std::size_t row,
                   const std::vector<float>& spectrum, const Colorimetry& colorimetry, int32_t densityStatus,
                   const std::string& where) {
    const int32_t illuminant = colorimetry.illuminant;
    const int32_t observer = colorimetry.observer;
    const std::string conditions = colorimetry.Label();
    table.SetText(row, columns.illuminant, conditions);
    const ColorResult lab = SpectrumColor(spectrum, COLOR_LAB, observer, illuminant);
    const ColorResult lch = SpectrumColor(spectrum, COLOR_LCH, observer, illuminant);
    // Both calls must succeed, so the five colour cells are filled together or not at all.
    if (lab.code == RESULT_OK && lch.code == RESULT_OK) {
        for (std::size_t v = 0; v < 3; ++v) table.SetNumber(row, columns.lab + v, lab.values[v]);
        // The first LCh value is L* again, already stored from the Lab result, so only C* and h
        // are taken.
        table.SetNumber(row, columns.lab + 3, lch.values[1]);
        table.SetNumber(row, columns.lab + 4, lch.values[2]);
    } else {
        // If both calls failed, the Lab code is the one reported, which keeps it to one error per
        // row.
        const ResultCode code = lab.code != RESULT_OK ? lab.code : lch.code;
        diagnostics().SampleError(where + ": " + conditions + ": " + DescribeCall("_SpectrumToColor", code));
    }

    // Whiteness can be inapplicable in two ways: the illuminant is ruled out here before any call,
    // or the library answers CALCOLOR_ERR_INDEX for the sample. Both leave the cells blank and set
    // the flag without counting an error.
    if (WhitenessAccepts(illuminant)) {
        const WhitenessResult whiteness = SpectrumWhiteness(spectrum, observer, illuminant);
        if (whiteness.code == RESULT_OK) {
            table.SetNumber(row, columns.whiteness, whiteness.whiteness);
            table.SetNumber(row, columns.whiteness + 1, whiteness.tint);
        } else if (whiteness.code == CALCOLOR_ERR_INDEX) {
            // The flag is never cleared here, so a single such row is enough to bring in the
            // footnote for the whole table.
            columns.whitenessNotApplicable = true;
        } else {
            diagnostics().SampleError(where +
                                      ": whiteness: " + DescribeCall("_SpectrumToIndex", whiteness.code));
        }
    } else {
        columns.whitenessNotApplicable = true;
    }

    // Takes neither observer nor illuminant, so the result does not change with the chosen
    // colorimetry.
    const BrightnessResult brightness = SpectrumBrightness(spectrum);
    if (brightness.code == RESULT_OK) {
        table.SetNumber(row, columns.brightness, brightness.brightness);
    } else {
        diagnostics().SampleError(where +
                                  ": brightness: " + DescribeCall("_SpectrumToIndex", brightness.code));
    }

    const DensityValues density = SpectrumDensity(spectrum, densityStatus);
    // CALCOLOR_ERR_DENSITY may still come with some usable channels. Those are stored, channels
    // equal to SPEKTREL_NO_VALUE stay blank, and the error is reported below all the same.
    if (density.code == RESULT_OK || density.code == CALCOLOR_ERR_DENSITY) {
        const std::array<float, 4> channels = DensityChannels(density.densities);
        for (std::size_t c = 0; c < 4; ++c) {
            if (channels[c] != SPEKTREL_NO_VALUE) table.SetNumber(row, columns.density + c, channels[c]);
        }
    }
    if (density.code != RESULT_OK) {
        diagnostics().SampleError(where + ": density: " + DescribeCall("_SpectrumToDensity", density.code));
    }

    if (columns.withSpectrum) {
        // The loop follows the length of the spectrum, whereas the columns were added for
        // SPEKTREL_SPECTRUM_BANDS, so the spectrum must not be longer than that.
        for (std::size_t band = 0; band < spectrum.size(); ++band) {
            table.SetNumber(row, columns.spectrum + band, spectrum[band]);
        }
    }
}

// Explains the columns and the blank whiteness cells.
void AddReportFootnotes(ResultTable& table, const ReportColumns& columns) {
    table.footnotes.push_back("R457: ISO 2470 brightness (%). S" + columns.densityStatusText +
                              " D_R, D_G, D_B, D_V: status " + columns.densityStatusText +
                              " red, green, blue and visual densities.");
    // Reads what the rows recorded, so calling this before the rows are filled would lose the
    // explanation.
    if (columns.whitenessNotApplicable) {
        table.footnotes.push_back(
            "W, T: CIE whiteness and tint, blank where the formula does not apply "
            "(illuminants other than C, D50, D65; samples that are not near white).");
    }
}

}  // namespace spektrel::cli
