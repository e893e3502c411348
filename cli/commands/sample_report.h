// The full report of one reflectance spectrum that demo and measure print:
// CIELAB and CIELCh, CIE whiteness and tint, ISO brightness, four densities.
#ifndef SPEKTREL_CLI_SAMPLE_REPORT_H
#define SPEKTREL_CLI_SAMPLE_REPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "commands/command_support.h"
#include "io/result_table.h"

namespace spektrel::cli {

struct ReportColumns {
    std::size_t illuminant = 0;
    std::size_t lab = 0;        // L*, a*, b*, C*, h follow
    std::size_t whiteness = 0;  // W, T follow
    std::size_t brightness = 0;
    std::size_t density = 0;   // red, green, blue, visual follow
    std::size_t spectrum = 0;  // 36 values follow, when wanted
    bool withSpectrum = false;
    bool whitenessNotApplicable = false;  // set when a row had no whiteness
    std::string densityStatusText;
};

// Adds the report columns after whatever identifies the sample.
ReportColumns AddReportColumns(ResultTable& table, int32_t densityStatus, bool withSpectrum);

// Computes and stores one row. Whiteness is left blank, without an error,
// where the CIE formula does not apply (an illuminant other than C, D50 and
// D65, or a sample that is not near white); other refusals are sample errors.
void FillReportRow(ResultTable& table, ReportColumns& columns, std::size_t row,
                   const std::vector<float>& spectrum, const Colorimetry& colorimetry, int32_t densityStatus,
                   const std::string& where);

// The footnotes that explain blank report cells.
void AddReportFootnotes(ResultTable& table, const ReportColumns& columns);

}  // namespace spektrel::cli

#endif
