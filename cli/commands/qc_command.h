// The pieces of `spektrel qc` that other parts of the tool plug into: where
// the standards come from, the history of earlier verdicts for the trend
// chart, and the HTML report.
#ifndef SPEKTREL_CLI_QC_COMMAND_H
#define SPEKTREL_CLI_QC_COMMAND_H

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "io/spectra_input.h"
#include "spektrel_qc.h"

namespace spektrel::cli {

// ===========================================================================
// History for the trend chart
// ===========================================================================

// One earlier verdict of a standard.
struct QcHistoryPoint {
    std::string time;          // ISO 8601, as stored ("2027-01-01T12:00:00Z")
    double deltaE00 = NAN;     // the sample's CIEDE2000 difference
    double tolerance = NAN;    // the de00 bound that applied then; NaN for none
    std::string verdict;       // "pass", "warn", "fail"
    std::string label;         // batch label or sample id; may be empty
};

// The history of one standard, oldest first.
struct QcHistorySeries {
    std::string standardId, standardName;
    std::vector<QcHistoryPoint> points;
};

// ===========================================================================
// Standards
// ===========================================================================

// Where a run's standards come from: a file of spectra (FileStandards), or a
// standards library. Everything a source can check without reading is
// checked in its constructor; AddTo reads and hands every standard to the
// comparison (a refusal is a UsageError or DataError with the comparison's message).
class StandardsSource {
public:
    virtual ~StandardsSource() = default;
    // The source as the report's title names it: "standards.cgats".
    virtual std::string Describe() const = 0;
    // The files the source reads, so that -o cannot replace one of them.
    virtual std::vector<std::string> Files() const = 0;
    // Adds every standard (spektrel_qc_add_standards) to the open comparison.
    virtual void AddTo(SpektrelQcComparison* comparison) = 0;
    // The illuminants and observer the standards carry ("D65/10,A/10", the
    // primary first), which a run takes when its command line names none;
    // "" for none.
    virtual std::string IlluminantSet() const { return ""; }
    // The earlier verdicts of the standards with these ids, for the
    // report's trend chart; a file has none.
    virtual std::vector<QcHistorySeries> History(const std::vector<std::string>& standardIds) {
        (void)standardIds;
        return {};
    }
};

// The standards of one spectra file: each spectrum a standard, its id and
// name as the file gives them, "file: sample ..., line N" for messages.
class FileStandards : public StandardsSource {
public:
    FileStandards(std::string path, SpectraOptions input);
    std::string Describe() const override;
    std::vector<std::string> Files() const override { return {path_}; }
    void AddTo(SpektrelQcComparison* comparison) override;

private:
    std::string path_;
    SpectraOptions input_;
};

// Turns a failed QC call into the tool's error: usage errors exit 2, the rest 1.
void ThrowQcError(int32_t status, const std::string& message);

// ===========================================================================
// A record of the verdicts
// ===========================================================================

// One compared sample as a record of the verdicts keeps it.
struct QcRecordedPair {
    SampleIdentity sample;
    std::string standardId, standardName;
    std::string verdict;  // "pass", "warn", "fail", "unmatched", "error"
    std::string bound;    // the bound that failed or warned; empty for none
    std::vector<std::pair<std::string, double>> values;  // column name and value (NaN: none)
};

// Where a run's verdicts go besides its output (a standards library's
// history). Take is called for every sample as it is compared; Finish once
// every sample file has been read to its end and the results were written,
// so that a run that fails records nothing (a recorder keeps what it took
// until then, in one transaction).
class QcRecorder {
public:
    virtual ~QcRecorder() = default;
    virtual void Take(const QcRecordedPair& pair) = 0;
    virtual void Finish() = 0;
};

// ===========================================================================
// The HTML report
// ===========================================================================

// One sample as the report shows it.
struct QcReportPair {
    SampleIdentity sample;
    std::string standardId, standardName;
    int32_t verdict = SPEKTREL_QC_PASS;
    int32_t flags = 0;
    std::string bound;  // the bound that failed or warned
    std::string note;   // black colour, no tolerance
    std::vector<double> values;             // one per column, NaN where none
    std::array<double, 3> sampleLab{NAN, NAN, NAN}, standardLab{NAN, NAN, NAN};
    std::vector<double> sampleSpectrum, standardSpectrum;  // 36 values each, or empty
    std::vector<std::array<double, 2>> contour;            // tolerance contour (Δa*, Δb*), or empty
    std::string contourColumn;                             // "de00", "cmc(2:1)"
    double contourLimit = NAN;
    std::pair<double, double> lightnessRange{NAN, NAN};    // dl bound, NaN ends when none
};

struct QcReportColumn {
    std::string name, heading;
};

// Everything the report shows.
struct QcReport {
    std::string title;
    std::vector<std::pair<std::string, std::string>> settings;  // illuminants, observer, tolerances, warn
    std::vector<QcReportColumn> columns;
    std::vector<QcReportPair> pairs;
    std::vector<SpektrelQcStatistics> statistics;  // one per column
    SpektrelQcCounts counts{};
    std::vector<std::string> unmatchedSamples, unusedStandards, notes;
    std::vector<QcHistorySeries> history;  // empty: no trend chart
};

// One self-contained HTML page (inline CSS and SVG, no script, nothing from
// elsewhere, printable): summary, statistics, the table of pairs with fails
// first, a card per pair with the spectral curves, the a*b* offset in its
// tolerance contour and the ΔL* strip, and a trend chart per history series.
std::string QcHtmlReport(const QcReport& report);

}  // namespace spektrel::cli

#endif
