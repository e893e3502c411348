// The HTML report of `spektrel qc` from a report it is handed directly: the
// trend chart of a history, the order of the rows, the swatches' gamut mark
// and the escaping of every text. Built with the tool's report sources
// (cli_tests.cmake); the page in a real browser is qc_browser_test.py.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "commands/qc_command.h"

namespace spektrel::cli {
namespace {

// Counts matches that do not overlap: each search resumes after the whole of the last match, so
// "aa" is found twice in "aaaa". The part must not be empty, or the search would stay at one place
// and never end.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Gives the pair one value, to go with the one column that Report declares.
QcReportPair Pair(const std::string& id, int32_t verdict, std::array<double, 3> sample, std::array<double, 3> standard) {
    QcReportPair pair;
    pair.sample.id = id;
    pair.sample.name = "name of " + id;
    pair.standardId = "S";
    pair.verdict = verdict;
    pair.sampleLab = sample;
    pair.standardLab = standard;
    pair.values = {0.5};
    return pair;
}

// Adds the pairs as pass, warn, fail, unmatched. That is not the order the page must show, so a
// page that kept the input order would fail the row test. Tests change pairs by index: 0 is p1 and
// 2 is f1.
QcReport Report() {
    QcReport report;
    report.title = "QC <of> \"batch\"";
    report.columns = {{"de00", "dE00"}};
    report.statistics.resize(1);
    report.pairs.push_back(Pair("p1", SPEKTREL_QC_PASS, {50, 0, 0}, {50, 0, 0}));
    report.pairs.push_back(Pair("w1", SPEKTREL_QC_WARN, {50, 1, 0}, {50, 0, 0}));
    report.pairs.push_back(Pair("f1", SPEKTREL_QC_FAIL, {50, 3, 0}, {50, 0, 0}));
    // An unmatched sample has no standard colour, so the Lab values are NaN.
    report.pairs.push_back(Pair("u1", SPEKTREL_QC_UNMATCHED, {50, 3, 0}, {NAN, NAN, NAN}));
    return report;
}

TEST(QcReport, RowsComeFailsFirstAndColoursOutsideSrgbAreMarked) {
    QcReport report = Report();
    report.pairs[0].sampleLab = {60, 120, -120};  // far outside sRGB
    const std::string page = QcHtmlReport(report);
    const std::size_t fail = page.find("data-verdict=\"fail\""), unmatched = page.find("data-verdict=\"unmatched\"");
    const std::size_t warn = page.find("data-verdict=\"warn\""), pass = page.find("data-verdict=\"pass\"");
    // Only pass needs this check. npos is the largest std::size_t, so a missing fail, unmatched or
    // warn makes one of the comparisons below fail, while a missing pass would satisfy the last
    // one.
    ASSERT_NE(pass, std::string::npos);
    EXPECT_LT(fail, unmatched);
    EXPECT_LT(unmatched, warn);
    EXPECT_LT(warn, pass);
    EXPECT_EQ(Count(page, "<tr class=\"pair "), 4u);
    // The four pairs hold eight colours. Just the changed sample of p1 may be marked, so the NaN
    // standard of u1 must not count as out of gamut.
    EXPECT_EQ(Count(page, "swatch oog"), 1u);
    EXPECT_NE(page.find("outside sRGB"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<section id=\"trend\">"), std::string::npos);  // no history, no chart
}

TEST(QcReport, HistoryGivesATrendChartWithTheToleranceLine) {
    QcReport report = Report();
    QcHistorySeries series;
    series.standardId = "S<1>";
    series.points = {{"2026-12-01T08:00:00Z", 0.4, 1.0, "pass", "roll 1"},
                     {"2026-12-08T08:00:00Z", 0.9, 1.0, "warn", "roll 2"},
                     {"2026-12-15T08:00:00Z", 1.4, 1.2, "fail", "roll <3>"}};
    report.history.push_back(series);
    const std::string page = QcHtmlReport(report);
    const std::size_t trend = page.find("<section id=\"trend\">");
    ASSERT_NE(trend, std::string::npos);
    // Runs from the start of the trend section to the end of the page, so the counts below also
    // take in whatever follows the section.
    const std::string chart = page.substr(trend);
    EXPECT_EQ(Count(chart, "<polyline class=\"tolerance\""), 1u);
    EXPECT_EQ(Count(chart, "<circle "), 3u);
    EXPECT_NE(chart.find("fill=\"#c62828\""), std::string::npos);  // the fail in red
    EXPECT_NE(chart.find("S&lt;1&gt;"), std::string::npos);
    EXPECT_NE(chart.find("roll &lt;3&gt;"), std::string::npos);
    EXPECT_EQ(chart.find("roll <3>"), std::string::npos);
}

TEST(QcReport, TextsOfTheFilesNeverChangeThePageStructure) {
    QcReport report = Report();
    // The name tries to close its cell and row and to open a script. The lone byte 0xFF is not
    // valid UTF-8 and must come out as U+FFFD, the bytes EF BF BD.
    report.pairs[2].sample.name = "</td></tr><script>alert(1)</script>\xff";
    report.pairs[2].note = "a & b";
    report.unusedStandards = {"<b>std</b>"};
    const std::string page = QcHtmlReport(report);
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_NE(page.find("&lt;/td&gt;&lt;/tr&gt;&lt;script&gt;alert(1)&lt;/script&gt;\xEF\xBF\xBD"), std::string::npos);
    EXPECT_NE(page.find("a &amp; b"), std::string::npos);
    EXPECT_NE(page.find("&lt;b&gt;std&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(page.find("<title>QC &lt;of&gt; &quot;batch&quot;</title>"), std::string::npos);
    // Still one row for each pair: the row end inside the name did not split the table.
    EXPECT_EQ(Count(page, "<tr class=\"pair "), 4u);
}

}  // namespace
}  // namespace spektrel::cli
