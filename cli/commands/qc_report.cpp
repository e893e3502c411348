// The QC report for the browser: one HTML file with its CSS and SVG inline,
// no script and nothing fetched, readable offline and printable.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "commands/qc_command.h"
#include "commands/srgb.h"
#include "common/text.h"

namespace spektrel::cli {
namespace {

// Turns a QcReport into one self-contained HTML string. QcHtmlReport orders the pairs by severity,
// then appends summary, statistics, the table of pairs, a card of drawings for the judged pairs,
// and the trend when there is history. The drawing functions for a pair return SVG, or an empty
// string when its colours or spectrum are missing, so the caller joins them without testing. NaN
// marks a missing number, and free text is escaped where it enters the markup. Class names such as
// verdict-fail are shared between the style sheet and the code and must change together.
constexpr const char* kStyle = R"(
body{font-family:system-ui,sans-serif;margin:1.5em;color:#222}
h1{font-size:1.4em}h2{font-size:1.15em;margin-top:1.6em;border-bottom:1px solid #ccc}
table{border-collapse:collapse;font-size:.85em}
th,td{border:1px solid #ccc;padding:2px 6px;text-align:right}
th{background:#f3f3f3}td.text{text-align:left}
tr.verdict-fail td.verdict,article.verdict-fail h3 .verdict{color:#fff;background:#c62828}
tr.verdict-warn td.verdict,article.verdict-warn h3 .verdict{background:#f9a825}
tr.verdict-pass td.verdict,article.verdict-pass h3 .verdict{background:#a5d6a7}
tr.verdict-unmatched td.verdict,tr.verdict-error td.verdict{background:#bdbdbd}
.swatch{display:inline-block;width:1.6em;height:1.1em;border:1px solid #555;vertical-align:middle}
.oog{outline:2px dashed #c62828;outline-offset:1px}
.counts td{font-weight:bold;font-size:1.1em}
.cards{display:flex;flex-wrap:wrap;gap:12px}
article{border:1px solid #ccc;padding:6px;break-inside:avoid;page-break-inside:avoid}
article h3{font-size:.95em;margin:0 0 4px 0}
.verdict{padding:0 4px}
ul.notes{font-size:.9em}
svg text{font-size:10px;font-family:system-ui,sans-serif}
@page{size:A4;margin:12mm}
@media print{body{margin:0}h2{break-after:avoid}}
)";

// A missing value, held as NaN, prints as an en dash, so cells and labels need no test at the call
// sites.
std::string Number(double value, int decimals = 2) {
    return std::isnan(value) ? std::string("\xE2\x80\x93") : FixedDecimals(value, decimals);
}

// An SVG coordinate.
std::string Coordinate(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// The order of the table: fails first, then errors, unmatched, warns, passes.
int Rank(int32_t verdict) {
    // The sort is ascending, so a smaller number comes nearer the top. A pass, like a value not
    // listed here, falls to the default and goes last.
    switch (verdict) {
        case SPEKTREL_QC_FAIL: return 0;
        case SPEKTREL_QC_ERROR: return 1;
        case SPEKTREL_QC_UNMATCHED: return 2;
        case SPEKTREL_QC_WARN: return 3;
        default: return 4;
    }
}

// The name is shown as text and also ends the CSS class verdict-..., so it has to match the
// selectors in kStyle. A null from the library becomes "error", since a std::string cannot be
// built from null.
std::string VerdictName(int32_t verdict) {
    const char* name = spektrel_qc_verdict_name(verdict);
    return name != nullptr ? name : "error";
}

// A swatch of a CIELAB colour; dashed outline and a title when outside sRGB.
std::string Swatch(const std::array<double, 3>& lab, const std::string& who) {
    // A NaN lightness marks a missing colour. The empty box keeps standard and sample in their
    // places in the row, and no NaN reaches the sRGB conversion, whose rounding to integers has no
    // meaningful result for it.
    if (std::isnan(lab[0])) return "<span class=\"swatch\" title=\"no colour\"></span>";
    const SrgbSwatch swatch = LabToSrgbSwatch(lab[0], lab[1], lab[2]);
    std::string title = who + " L* " + Number(lab[0]) + ", a* " + Number(lab[1]) + ", b* " + Number(lab[2]);
    if (!swatch.inGamut) title += " (outside sRGB: shown clipped)";
    return std::string("<span class=\"swatch") + (swatch.inGamut ? "" : " oog") + "\" style=\"background:" +
           HexColor(swatch.rgb) + "\" title=\"" + XmlEscape(title) + "\"></span>";
}

// Both spectral curves (standard dashed) and their difference beneath.
std::string SpectraSvg(const QcReportPair& pair) {
    if (pair.sampleSpectrum.empty()) return "";
    const double left = 34, top = 8, width = 220, height = 110, diffTop = 134, diffHeight = 40;
    // Both start values are floors. Reflectances up to 1 share a full height of 1, so cards
    // compare by eye, and a larger value stretches the axis. The 0.01 keeps tiny differences from
    // filling the strip and keeps dy from dividing by zero when the spectra are identical.
    double highest = 1.0, largestDifference = 0.01;
    for (std::size_t i = 0; i < pair.sampleSpectrum.size(); ++i) {
        highest = std::max(highest, pair.sampleSpectrum[i]);
        // The standard is read at the sample's index, so when present it must have at least as
        // many bands as the sample.
        if (!pair.standardSpectrum.empty()) {
            highest = std::max(highest, pair.standardSpectrum[i]);
            largestDifference = std::max(largestDifference, std::fabs(pair.sampleSpectrum[i] - pair.standardSpectrum[i]));
        }
    }
    // 36 bands have 35 gaps: band 0 lands on x = 34 and band 35 on 34 + 220 = 254, the two edges
    // of the frame.
    const auto x = [&](std::size_t band) { return left + width * static_cast<double>(band) / 35.0; };
    // SVG y grows downward, hence 1 minus the share: with highest at 1, a value of 0.5 lands at 8
    // + 110 * 0.5 = 63. Negative readings are held on the zero line.
    const auto y = [&](double value) { return top + height * (1.0 - std::clamp(value, 0.0, highest) / highest); };
    // No difference lies at 134 + 20 = 154, the largest positive one at 134, the largest negative
    // one at 174. Differences are sample minus standard, so a curve above the centre means that
    // the sample reflects more.
    const auto dy = [&](double value) { return diffTop + diffHeight / 2.0 * (1.0 - value / largestDifference); };
    const auto curve = [&](const std::vector<double>& values, const char* style) {
        std::string points;
        for (std::size_t i = 0; i < values.size(); ++i)
            points += (i ? " " : "") + Coordinate(x(i)) + "," + Coordinate(y(values[i]));
        return std::string("<polyline fill=\"none\" ") + style + " points=\"" + points + "\"/>";
    };
    std::string svg = "<svg class=\"spectra\" width=\"264\" height=\"192\" viewBox=\"0 0 264 192\" role=\"img\">"
                      "<title>Reflectance factor, 380 to 730 nm: sample solid, standard dashed; difference below</title>";
    svg += "<rect x=\"" + Coordinate(left) + "\" y=\"" + Coordinate(top) + "\" width=\"220\" height=\"110\" fill=\"none\" stroke=\"#999\"/>";
    svg += "<text x=\"2\" y=\"14\">" + Number(highest, 1) + "</text><text x=\"2\" y=\"118\">0</text>";
    svg += "<text x=\"34\" y=\"130\">380</text><text x=\"254\" y=\"130\" text-anchor=\"end\">730 nm</text>";
    // SVG paints in document order, so the standard goes first and the sample's solid line stays
    // visible where the two coincide.
    if (!pair.standardSpectrum.empty()) svg += curve(pair.standardSpectrum, "stroke=\"#555\" stroke-dasharray=\"4 3\"");
    svg += curve(pair.sampleSpectrum, "stroke=\"#1565c0\" stroke-width=\"1.5\"");
    if (!pair.standardSpectrum.empty()) {
        svg += "<line x1=\"34\" x2=\"254\" y1=\"" + Coordinate(dy(0.0)) + "\" y2=\"" + Coordinate(dy(0.0)) + "\" stroke=\"#bbb\"/>";
        std::string points;
        for (std::size_t i = 0; i < pair.sampleSpectrum.size(); ++i)
            points += (i ? " " : "") + Coordinate(x(i)) + "," + Coordinate(dy(pair.sampleSpectrum[i] - pair.standardSpectrum[i]));
        svg += "<polyline fill=\"none\" stroke=\"#c62828\" points=\"" + points + "\"/>";
        svg += "<text x=\"2\" y=\"" + Coordinate(diffTop + 4) + "\">\xC2\xB1" + Number(largestDifference, 3) + "</text>";
    }
    return svg + "</svg>";
}

// The sample's offset from its standard in the a*b* plane, inside the tolerance contour.
std::string AbSvg(const QcReportPair& pair) {
    if (std::isnan(pair.sampleLab[0]) || std::isnan(pair.standardLab[0])) return "";
    const double da = pair.sampleLab[1] - pair.standardLab[1];
    const double db = pair.sampleLab[2] - pair.standardLab[2];
    // Half a unit is the smallest reach: a near match shows as a dot by the centre, and an exact
    // one does not divide by zero.
    double reach = std::max({std::fabs(da), std::fabs(db), 0.5});
    // Contour points are offsets from the standard, like da and db, so one scale serves both and
    // has to reach the farthest of them.
    for (const auto& point : pair.contour) reach = std::max({reach, std::fabs(point[0]), std::fabs(point[1])});
    // Headroom keeps dot and contour off the frame. With da = 1, db = -0.4 and no contour, reach
    // is 1.2 and the dot goes to x = 90 + 80 / 1.2 = 156.7, y = 90 + 32 / 1.2 = 116.7.
    reach *= 1.2;
    const double centre = 90, half = 80;
    const auto px = [&](double a) { return centre + half * a / reach; };
    // Minus, because +b* points up while SVG y grows downward. Using one reach for both axes keeps
    // the contour's shape undistorted.
    const auto py = [&](double b) { return centre - half * b / reach; };
    std::string svg = "<svg class=\"ab\" width=\"180\" height=\"190\" viewBox=\"0 0 180 190\" role=\"img\">"
                      "<title>a*b* offset of the sample from its standard";
    if (!pair.contour.empty()) svg += " with the " + XmlEscape(pair.contourColumn) + " " + Number(pair.contourLimit) + " contour";
    svg += "</title><rect x=\"10\" y=\"10\" width=\"160\" height=\"160\" fill=\"none\" stroke=\"#999\"/>";
    svg += "<line x1=\"10\" x2=\"170\" y1=\"90\" y2=\"90\" stroke=\"#ddd\"/><line y1=\"10\" y2=\"170\" x1=\"90\" x2=\"90\" stroke=\"#ddd\"/>";
    // Drawn before the offset line and the dot, which its fill would otherwise cover. A polygon
    // closes itself, so the first point is not repeated.
    if (!pair.contour.empty()) {
        std::string points;
        for (const auto& point : pair.contour) points += Coordinate(px(point[0])) + "," + Coordinate(py(point[1])) + " ";
        svg += "<polygon class=\"contour\" fill=\"#e8f5e9\" stroke=\"#2e7d32\" points=\"" + points + "\"/>";
    }
    svg += "<line x1=\"90\" y1=\"90\" x2=\"" + Coordinate(px(da)) + "\" y2=\"" + Coordinate(py(db)) + "\" stroke=\"#1565c0\"/>";
    svg += "<circle cx=\"" + Coordinate(px(da)) + "\" cy=\"" + Coordinate(py(db)) + "\" r=\"3\" fill=\"#1565c0\"/>";
    svg += "<text x=\"150\" y=\"86\">+a*</text><text x=\"94\" y=\"20\">+b*</text>";
    // The literals are split after the delta because a hex escape swallows the hex digits that
    // follow it, and the a of a* and the b of b* are such digits. The figure in brackets is the
    // offset at the frame's edge.
    svg += "<text x=\"10\" y=\"184\">\xCE\x94" "a* " + Number(da) + " \xCE\x94" "b* " + Number(db) + " (\xC2\xB1" + Number(reach, 1) + ")</text>";
    return svg + "</svg>";
}

// ΔL* on a strip, with the dl bounds when there are.
std::string LightnessStrip(const QcReportPair& pair) {
    if (std::isnan(pair.sampleLab[0]) || std::isnan(pair.standardLab[0])) return "";
    const double dl = pair.sampleLab[0] - pair.standardLab[0];
    double reach = std::max(std::fabs(dl), 0.5);
    // The upper end stands for the whole range: NaN there means no lightness bounds, both here and
    // where the marks are drawn.
    if (!std::isnan(pair.lightnessRange.second)) reach = std::max(reach, std::fabs(pair.lightnessRange.second));
    reach *= 1.2;
    // Zero sits at 130 and the strip runs 120 units either way. With dl = 0.4 and no bounds, reach
    // is 0.6 and the marker is centred at 130 + 120 * 0.4 / 0.6 = 210.
    const auto px = [&](double value) { return 130.0 + 120.0 * value / reach; };
    std::string svg = "<svg class=\"dl\" width=\"264\" height=\"36\" viewBox=\"0 0 264 36\" role=\"img\"><title>\xCE\x94L* of the sample</title>";
    svg += "<line x1=\"10\" x2=\"250\" y1=\"16\" y2=\"16\" stroke=\"#999\"/><line x1=\"130\" x2=\"130\" y1=\"8\" y2=\"24\" stroke=\"#999\"/>";
    if (!std::isnan(pair.lightnessRange.second)) {
        for (double end : {pair.lightnessRange.first, pair.lightnessRange.second})
            svg += "<line x1=\"" + Coordinate(px(end)) + "\" x2=\"" + Coordinate(px(end)) + "\" y1=\"6\" y2=\"26\" stroke=\"#2e7d32\" stroke-width=\"2\"/>";
    }
    svg += "<rect x=\"" + Coordinate(px(dl) - 3) + "\" y=\"10\" width=\"6\" height=\"12\" fill=\"#1565c0\"/>";
    svg += "<text x=\"10\" y=\"34\">\xCE\x94L* " + Number(dl) + " (darker \xE2\x86\x90 \xE2\x86\x92 lighter)</text>";
    return svg + "</svg>";
}

// ΔE00 of a standard's verdicts over time with the tolerance line.
std::string TrendSvg(const QcHistorySeries& series) {
    const double left = 40, top = 10, width = 520, height = 160;
    // The floor keeps a series of tiny differences from looking dramatic, and gives py a divisor
    // when no point has a value or a tolerance.
    double highest = 0.5;
    for (const QcHistoryPoint& point : series.points) {
        if (!std::isnan(point.deltaE00)) highest = std::max(highest, point.deltaE00);
        if (!std::isnan(point.tolerance)) highest = std::max(highest, point.tolerance);
    }
    highest *= 1.15;
    const std::size_t n = series.points.size();
    // Points are spaced by position in the series, not by time. Five points sit 520 / 4 = 130
    // apart; a single one goes to the middle, x = 300, since n - 1 would be a zero divisor.
    const auto px = [&](std::size_t i) { return left + (n > 1 ? width * static_cast<double>(i) / static_cast<double>(n - 1) : width / 2.0); };
    const auto py = [&](double value) { return top + height * (1.0 - value / highest); };
    std::string svg = "<svg class=\"trend\" width=\"580\" height=\"200\" viewBox=\"0 0 580 200\" role=\"img\"><title>\xCE\x94" "E00 over time against " +
                      XmlEscape(series.standardId) + "</title>";
    svg += "<rect x=\"40\" y=\"10\" width=\"520\" height=\"160\" fill=\"none\" stroke=\"#999\"/>";
    svg += "<text x=\"2\" y=\"16\">" + Number(highest, 2) + "</text><text x=\"2\" y=\"170\">0</text>";
    std::string tolerance, values;
    for (std::size_t i = 0; i < n; ++i) {
        const QcHistoryPoint& point = series.points[i];
        // Taken before the jump below, so the tolerance line also covers verdicts without a colour
        // difference.
        if (!std::isnan(point.tolerance)) tolerance += Coordinate(px(i)) + "," + Coordinate(py(point.tolerance)) + " ";
        // A missing difference leaves no gap in the curve: its neighbours are joined, though its x
        // position stays reserved because px goes by index.
        if (std::isnan(point.deltaE00)) continue;
        values += Coordinate(px(i)) + "," + Coordinate(py(point.deltaE00)) + " ";
    }
    if (!tolerance.empty()) svg += "<polyline class=\"tolerance\" fill=\"none\" stroke=\"#c62828\" stroke-dasharray=\"5 3\" points=\"" + tolerance + "\"/>";
    if (!values.empty()) svg += "<polyline fill=\"none\" stroke=\"#1565c0\" points=\"" + values + "\"/>";
    // A second pass, so that the dots lie on top of both lines.
    for (std::size_t i = 0; i < n; ++i) {
        const QcHistoryPoint& point = series.points[i];
        if (std::isnan(point.deltaE00)) continue;
        const char* colour = point.verdict == "fail" ? "#c62828" : point.verdict == "warn" ? "#f9a825" : "#2e7d32";
        svg += "<circle cx=\"" + Coordinate(px(i)) + "\" cy=\"" + Coordinate(py(point.deltaE00)) + "\" r=\"3\" fill=\"" + colour +
               "\"><title>" + XmlEscape(point.time + " " + point.label + ": " + Number(point.deltaE00) + " " + point.verdict) + "</title></circle>";
    }
    // front and back are undefined on an empty series, which still gets its frame and scale.
    if (n > 0) {
        svg += "<text x=\"40\" y=\"188\">" + XmlEscape(series.points.front().time) + "</text>";
        svg += "<text x=\"560\" y=\"188\" text-anchor=\"end\">" + XmlEscape(series.points.back().time) + "</text>";
    }
    return svg + "</svg>";
}

// Callers pass raw text; escaping it beforehand would escape it twice. The class goes in as it
// stands, so it has to be a fixed word.
std::string Cell(const std::string& text, const char* cls = "text") {
    return std::string("<td class=\"") + cls + "\">" + XmlEscape(text) + "</td>";
}

}  // namespace

std::string QcHtmlReport(const QcReport& report) {
    // Sorting pointers leaves the const report untouched and moves no spectra or contours. They
    // stay valid as long as report does, which covers this call.
    std::vector<const QcReportPair*> order;
    for (const QcReportPair& pair : report.pairs) order.push_back(&pair);
    // Stable, so pairs of equal rank keep their order in the report. The table and the cards both
    // walk this list.
    std::stable_sort(order.begin(), order.end(),
                     [](const QcReportPair* a, const QcReportPair* b) { return Rank(a->verdict) < Rank(b->verdict); });

    // The policy rules out scripts and network loads. Its unsafe-inline for styles has to stay,
    // since the style block and the style attributes of the swatches depend on it. The charset is
    // needed for the UTF-8 dashes, arrows and deltas.
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; img-src data:\">\n"
                       "<title>" + XmlEscape(report.title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
    html += "<h1>" + XmlEscape(report.title) + "</h1>\n";

    // Summary.
    const SpektrelQcCounts& c = report.counts;
    // These headings and the counts array below match by position, so a new count goes into both
    // at the same place.
    html += "<section id=\"summary\"><h2>Summary</h2>\n<table class=\"counts\"><tr><th>samples</th><th>pass</th><th>warn</th>"
            "<th>fail</th><th>unmatched</th><th>errors</th><th>black</th></tr>\n<tr>";
    const std::pair<const char*, int64_t> counts[] = {{"samples", c.samples}, {"pass", c.passes}, {"warn", c.warns},
                                                      {"fail", c.fails}, {"unmatched", c.unmatched}, {"errors", c.errors},
                                                      {"black", c.black}};
    for (const auto& [name, value] : counts)
        html += std::string("<td id=\"count-") + name + "\">" + std::to_string(value) + "</td>";
    html += "</tr></table>\n<table class=\"settings\">";
    for (const auto& [key, value] : report.settings) html += "<tr><th>" + XmlEscape(key) + "</th>" + Cell(value) + "</tr>";
    html += "</table>\n";
    if (!report.unmatchedSamples.empty() || !report.unusedStandards.empty() || !report.notes.empty()) {
        html += "<ul class=\"notes\">";
        for (const std::string& sample : report.unmatchedSamples) html += "<li class=\"unmatched\">No standard: " + XmlEscape(sample) + "</li>";
        for (const std::string& standard : report.unusedStandards) html += "<li class=\"unused\">Standard without a sample: " + XmlEscape(standard) + "</li>";
        for (const std::string& note : report.notes) html += "<li>" + XmlEscape(note) + "</li>";
        html += "</ul>\n";
    }
    html += "</section>\n";

    // Statistics.
    html += "<section id=\"statistics\"><h2>Statistics</h2>\n<table><tr><th>column</th><th>n</th><th>pass</th><th>warn</th>"
            "<th>fail</th><th>mean</th><th>median</th><th>s.d.</th><th>max</th><th>90 %</th><th>95 %</th></tr>\n";
    // Columns and statistics belong together by index. The loop ends with the shorter list, so
    // neither is read past its end.
    for (std::size_t k = 0; k < report.columns.size() && k < report.statistics.size(); ++k) {
        const SpektrelQcStatistics& s = report.statistics[k];
        html += "<tr>" + Cell(report.columns[k].heading) + "<td>" + std::to_string(s.count) + "</td><td>" +
                std::to_string(s.passes) + "</td><td>" + std::to_string(s.warns) + "</td><td>" + std::to_string(s.fails) +
                "</td><td>" + Number(s.mean) + "</td><td>" + Number(s.median) + "</td><td>" + Number(s.stddev) + "</td><td>" +
                Number(s.maximum) + "</td><td>" + Number(s.p90) + "</td><td>" + Number(s.p95) + "</td></tr>\n";
    }
    html += "</table></section>\n";

    // Pairs, fails first.
    html += "<section id=\"pairs\"><h2>Samples</h2>\n<table id=\"pair-table\"><thead><tr><th>sample</th><th>name</th>"
            "<th>standard</th><th>swatches</th>";
    // Pair values carry no names: their cells follow this order, so pair->values needs one entry
    // per column, NaN where there is none, or the verdict shifts out of its column.
    for (const QcReportColumn& column : report.columns) html += "<th>" + XmlEscape(column.heading) + "</th>";
    html += "<th>verdict</th><th>bound</th><th>note</th></tr></thead>\n<tbody>\n";
    for (const QcReportPair* pair : order) {
        const std::string verdict = VerdictName(pair->verdict);
        html += "<tr class=\"pair verdict-" + verdict + "\" data-verdict=\"" + verdict + "\">" + Cell(pair->sample.id) +
                Cell(pair->sample.name) + Cell(pair->standardId) + "<td class=\"text\">" +
                Swatch(pair->standardLab, "standard") + " " + Swatch(pair->sampleLab, "sample") + "</td>";
        for (double value : pair->values) html += "<td>" + Number(value) + "</td>";
        html += Cell(verdict, "verdict") + Cell(pair->bound) + Cell(pair->note) + "</tr>\n";
    }
    html += "</tbody></table></section>\n";

    // A card per pair.
    html += "<section id=\"details\"><h2>Each sample against its standard</h2>\n<div class=\"cards\">\n";
    for (const QcReportPair* pair : order) {
        // These pairs have no judgement against a standard to illustrate, so they stay in the
        // table and get no card.
        if (pair->verdict == SPEKTREL_QC_UNMATCHED || pair->verdict == SPEKTREL_QC_ERROR) continue;
        const std::string verdict = VerdictName(pair->verdict);
        html += "<article class=\"verdict-" + verdict + "\"><h3>" + XmlEscape(pair->sample.id) +
                (pair->sample.name.empty() ? "" : " " + XmlEscape(pair->sample.name)) + " \xE2\x86\x94 " +
                XmlEscape(pair->standardId) + " <span class=\"verdict\">" + verdict + "</span></h3>\n";
        html += SpectraSvg(*pair) + AbSvg(*pair) + "<br>" + LightnessStrip(*pair) + "</article>\n";
    }
    html += "</div></section>\n";

    if (!report.history.empty()) {
        html += "<section id=\"trend\"><h2>Trend</h2>\n";
        for (const QcHistorySeries& series : report.history) {
            html += "<h3>" + XmlEscape(series.standardId + (series.standardName.empty() ? "" : " " + series.standardName)) +
                    "</h3>\n" + TrendSvg(series) + "\n";
        }
        html += "</section>\n";
    }
    return html + "</body>\n</html>\n";
}

}  // namespace spektrel::cli
