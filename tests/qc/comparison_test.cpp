// The comparison through its C interface: differences, verdicts and
// statistics against an independent computation from the same CIELAB
// values, matching, duplicates, black colours, the metamerism index and
// the tolerance contour.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "spektrel.h"
#include "spektrel_qc.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------
// Reference formulas, written from the CIE publications for this test alone.
// ---------------------------------------------------------------------------

struct Lab {
    double L, a, b;
};

// The library keeps its colours in single precision, so the reference formulas must start from the
// same rounded values. Otherwise part of every difference would come from the input and not from
// the formula.
Lab Rounded(const Lab& lab) {
    return {static_cast<float>(lab.L), static_cast<float>(lab.a), static_cast<float>(lab.b)};
}

// Chroma and hue in degrees; a colour of L* 0 or below counts as achromatic, as the library converts it.
void Lch(const Lab& lab, double& c, double& h) {
    if (lab.L <= 0.0) {
        c = h = 0.0;
        return;
    }
    c = std::hypot(lab.a, lab.b);
    // atan2 gives -180 to 180 degrees; adding 360 and taking the remainder gives 0 up to 360. The
    // sample of P07 at a 0, b -2.5 goes from -90 to 270. The explicit zero test gives a grey hue 0
    // even with signed zeros, where atan2 could answer 180.
    h = (lab.a == 0.0 && lab.b == 0.0) ? 0.0 : std::fmod(std::atan2(lab.b, lab.a) * 180.0 / kPi + 360.0, 360.0);
}

double DeltaEab(const Lab& s, const Lab& r) { return std::sqrt(std::pow(s.L - r.L, 2) + std::pow(s.a - r.a, 2) + std::pow(s.b - r.b, 2)); }

// ΔC*ab and ΔH*ab with the sign of the hue difference (CIE 15).
std::array<double, 2> ChromaHue(const Lab& s, const Lab& r) {
    double cs, hs, cr, hr;
    Lch(s, cs, hs);
    Lch(r, cr, hr);
    const double dc = cs - cr;
    // ΔH² is what remains of the a*b* distance once the chroma part is taken out. It falls below
    // zero through rounding, or when Lch has set the chroma of a black colour to 0. Sample (0,
    // 0.5, 0.2) against (0.001, 0.9, 0.4) gives 0.20 - 0.97 = -0.77, so without fabs the root
    // would be NaN instead of about 0.88.
    const double squared = std::pow(s.a - r.a, 2) + std::pow(s.b - r.b, 2) - dc * dc;
    double dh = std::sqrt(std::fabs(squared));
    double dhue = hs - hr;
    // With the difference brought into 0 to 360, more than 180 means that the shorter way round
    // runs towards smaller hues. Hues 10 against 350 give -340, then 20, so dh stays positive; 350
    // against 10 gives 340, so it turns negative. Exactly 180 counts as positive.
    if (dhue < 0) dhue += 360.0;
    return {dc, dhue > 180.0 ? -dh : dh};
}

double Cie94(const Lab& s, const Lab& r) {
    double cr, hr, cs, hs;
    Lch(r, cr, hr);
    Lch(s, cs, hs);
    const auto [dc, dh] = ChromaHue(s, r);
    // Both weights come from the chroma of the standard alone, so the result changes when sample
    // and standard are swapped. Callers must keep the order sample, standard.
    return std::sqrt(std::pow(s.L - r.L, 2) + std::pow(dc / (1 + 0.045 * cr), 2) + std::pow(dh / (1 + 0.015 * cr), 2));
}

// l and c divide the lightness and chroma terms, so cmc(2:1) halves the lightness part of
// cmc(1:1). As in CIE94, the ellipsoid is built around the standard r, and the argument order
// matters.
double Cmc(const Lab& s, const Lab& r, double l, double c) {
    double cr, hr, cs, hs;
    Lch(r, cr, hr);
    Lch(s, cs, hs);
    const auto [dc, dh] = ChromaHue(s, r);
    const double t = (hr >= 164 && hr <= 345) ? 0.56 + std::fabs(0.2 * std::cos((hr + 168) * kPi / 180))
                                              : 0.36 + std::fabs(0.4 * std::cos((hr + 35) * kPi / 180));
    // f is 0 for a neutral standard and approaches 1 as its chroma grows; chroma 10 already gives
    // about 0.92. It fades out the hue-dependent factor t, so that near grey, where hue says
    // little, sh simply equals sc.
    const double f = std::sqrt(std::pow(cr, 4) / (std::pow(cr, 4) + 1900));
    // The constant below L* 16 meets the curve almost without a step: at 16 the formula gives
    // 0.6556 / 1.2824, about 0.511. A black standard therefore has a usable divisor instead of 0.
    const double sl = r.L < 16 ? 0.511 : 0.040975 * r.L / (1 + 0.01765 * r.L);
    const double sc = 0.0638 * cr / (1 + 0.0131 * cr) + 0.638;
    const double sh = sc * (f * t + 1 - f);
    return std::sqrt(std::pow((s.L - r.L) / (l * sl), 2) + std::pow(dc / (c * sc), 2) + std::pow(dh / sh, 2));
}

// CIEDE2000 (CIE 142) and its three weighted terms.
double Ciede2000(const Lab& s, const Lab& r, std::array<double, 3>* terms = nullptr) {
    double c1, h1, c2, h2;
    Lch(s, c1, h1);
    Lch(r, c2, h2);
    const double cbar7 = std::pow((c1 + c2) / 2, 7);
    // g stretches the a* axis near grey. It is close to 0.5 for small chroma, 0.146 at a mean
    // chroma of 25, and almost 0 for saturated colours. Both colours share one g, taken from their
    // mean chroma, so it must be known before the primed chromas and hues.
    const double g = 0.5 * (1 - std::sqrt(cbar7 / (cbar7 + std::pow(25.0, 7))));
    const double a1 = (1 + g) * s.a, a2 = (1 + g) * r.a;
    const double cp1 = std::hypot(a1, s.b), cp2 = std::hypot(a2, r.b);
    const auto hue = [](double b, double a) {
        if (a == 0 && b == 0) return 0.0;
        return std::fmod(std::atan2(b, a) * 180 / kPi + 360, 360);
    };
    const double hp1 = hue(s.b, a1), hp2 = hue(r.b, a2);
    double dhp = hp1 - hp2;
    // A grey has no hue, so no hue difference is counted when either chroma is 0. Otherwise the
    // difference is folded into -180 to 180, so that hues 350 and 10 lie 20 apart and not 340.
    if (cp1 * cp2 == 0) dhp = 0;
    else if (dhp > 180) dhp -= 360;
    else if (dhp < -180) dhp += 360;
    const double dLp = s.L - r.L, dCp = cp1 - cp2;
    const double dHp = 2 * std::sqrt(cp1 * cp2) * std::sin(dhp / 2 * kPi / 180);
    const double lbar = (s.L + r.L) / 2, cbarp = (cp1 + cp2) / 2;
    double hbar = hp1 + hp2;
    // The mean hue has to lie on the shorter arc. Hues 350 and 20 sum to 370 and give 5; 350 and 4
    // sum to 354 and give 357. P02 tests the switch: its hues, about 179.986 and 359.985, are just
    // under 180 apart, so the plain mean of about 270 applies. If one colour is grey its hue is 0,
    // and the undivided sum is the hue of the other.
    if (cp1 * cp2 != 0) hbar = std::fabs(hp1 - hp2) <= 180 ? hbar / 2 : (hbar < 360 ? (hbar + 360) / 2 : (hbar - 360) / 2);
    const double t = 1 - 0.17 * std::cos((hbar - 30) * kPi / 180) + 0.24 * std::cos(2 * hbar * kPi / 180) +
                     0.32 * std::cos((3 * hbar + 6) * kPi / 180) - 0.20 * std::cos((4 * hbar - 63) * kPi / 180);
    const double sl = 1 + 0.015 * std::pow(lbar - 50, 2) / std::sqrt(20 + std::pow(lbar - 50, 2));
    const double sc = 1 + 0.045 * cbarp, sh = 1 + 0.015 * cbarp * t;
    // The rotation acts around hue 275, in the blues, and fades within a few multiples of 25
    // degrees. rc lets it grow with chroma, so near grey it vanishes.
    const double dtheta = 30 * std::exp(-std::pow((hbar - 275) / 25, 2));
    const double rc = 2 * std::sqrt(std::pow(cbarp, 7) / (std::pow(cbarp, 7) + std::pow(25.0, 7)));
    const double rt = -std::sin(2 * dtheta * kPi / 180) * rc;
    const double x = dLp / sl, y = dCp / sc, z = dHp / sh;
    // The terms are handed out before the rotation part is added, so their squares need not sum to
    // the square of the returned difference.
    if (terms != nullptr) *terms = {x, y, z};
    return std::sqrt(x * x + y * y + z * z + rt * y * z);
}

// The 90th and other percentiles as numpy's default (linear between ranks) computes them.
double Percentile(std::vector<double> values, double p) {
    // The vector is passed by value, so sorting leaves the caller's order alone. It must hold at
    // least one value, because size() - 1 would wrap round for an empty one.
    std::sort(values.begin(), values.end());
    const double rank = p * static_cast<double>(values.size() - 1);
    const std::size_t low = static_cast<std::size_t>(rank);
    // The upper neighbour is held at the last element, which matters when the rank falls exactly
    // on it, as for p = 1. For 1, 2, 3, 4, 10 and p = 0.9 the rank is 3.6, so the result is 4 +
    // 0.6 * 6 = 7.6.
    const std::size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (rank - static_cast<double>(low)) * (values[high] - values[low]);
}

void ExpectClose(double actual, double expected, const std::string& what) {
    // The margin is 2e-4 absolute for expected values up to 1 and relative above that, so 7.18 may
    // be off by about 0.0014. A purely relative margin would shrink to nothing for differences
    // near zero.
    EXPECT_NEAR(actual, expected, 2e-4 * std::max(1.0, std::fabs(expected))) << what;
}

// ---------------------------------------------------------------------------
// The interface, held for one test.
// ---------------------------------------------------------------------------

struct OpenRun {
    SpektrelQcComparison* comparison = nullptr;
    int32_t status = 0;
    // Closing in the destructor also covers a test that an ASSERT leaves early. The struct owns
    // the handle, so a copy would close it a second time; pass it by reference.
    ~OpenRun() { spektrel_qc_close(comparison); }

    int Column(const std::string& name) const {
        for (int32_t c = 0; c < spektrel_qc_column_count(comparison); ++c)
            if (name == spektrel_qc_column_name(comparison, c)) return c;
        // Tests look columns up by name because the set and its order depend on the options. Most
        // use the result directly as an index, so the name must be spelled exactly as the library
        // reports it and belong to the chosen set.
        return -1;
    }
};

SpektrelQcItem LabItem(const char* id, const char* name, const Lab& lab, const char* tolerances = nullptr) {
    // Zeroing first leaves the spectrum and the place text null, so the item counts as a plain
    // CIELAB colour without a source. The strings are kept as pointers and must outlive the item.
    SpektrelQcItem item{};
    item.id = id;
    item.name = name;
    item.lab[0] = lab.L;
    item.lab[1] = lab.a;
    item.lab[2] = lab.b;
    item.tolerances = tolerances;
    return item;
}

void Open(OpenRun& run, const SpektrelQcOptions& options) {
    run.comparison = spektrel_qc_open(&options, &run.status);
    // A fatal assertion needs a function returning void, which is why the run is filled through a
    // reference. Without a handle the reason is read from the error text kept for a null
    // comparison.
    ASSERT_NE(run.comparison, nullptr) << spektrel_qc_last_error(nullptr);
}

// Pairs of published CIEDE2000 test data (standard, sample) and some of their own.
struct LabPair {
    const char* id;
    // The standard comes first here, while the formulas above take the sample first. Swapping them
    // would turn the signs of dl, dc and dh and change CIE94 and CMC.
    Lab standard, sample;
};
// The first seven entries must keep their places: the test of the formulas pairs them by index
// with its published results. The last three are small differences, which give the verdict test a
// warning, a failure on lightness and its one pass.
const LabPair kPairs[] = {
    {"P01", {50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}},
    {"P02", {50.0, 2.49, -0.001}, {50.0, -2.49, 0.0009}},
    {"P03", {60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}},
    {"P04", {63.0109, -31.0961, -5.8663}, {62.8187, -29.7946, -4.0864}},
    {"P05", {35.0831, -44.1164, 3.7933}, {35.0232, -40.0716, 1.5901}},
    {"P06", {22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}},
    {"P07", {50.0, 2.5, 0.0}, {50.0, 0.0, -2.5}},
    {"P08", {71.0, 12.0, 40.0}, {71.4, 12.3, 40.2}},
    {"P09", {42.0, -3.0, -25.0}, {41.2, -2.6, -25.7}},
    {"P10", {88.0, 0.5, 3.0}, {88.1, 0.4, 3.2}},
};

// The other tests measure the library against these formulas, so the formulas are first tied to
// known results. If this test fails, look for the error here before looking in the library. The
// colours stay in double precision, as the published results have four decimals.
TEST(Comparison, ReferenceFormulasReproduceThePublishedPairs) {
    const double published[] = {2.0425, 7.1792, 1.2644, 1.2630, 1.8645, 2.0373, 4.3065};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_NEAR(Ciede2000(kPairs[i].sample, kPairs[i].standard), published[i], 1e-4) << kPairs[i].id;
    }
}

TEST(Comparison, DifferencesVerdictsAndStatisticsAgreeWithAnIndependentComputation) {
    SpektrelQcOptions options;
    spektrel_qc_default_options(&options);
    // The order of the bounds matters when a pair breaks both: the verdict names de00 first. With
    // the warn fraction 0.8 the warning zones begin at 0.8 * 1.5 = 1.2 for de00 and at 0.4 on
    // either side for dl.
    options.tolerances = "de00<=1.5; dl=-0.5..0.5";
    options.warn = 0.8;
    // The leading plus adds to the default columns instead of replacing them; the loop below still
    // looks up de, de94 and da, which are not listed here.
    options.columns = "+dl00,dc00,dh00,cmc(1:1)";
    OpenRun run;
    Open(run, options);
    std::vector<SpektrelQcItem> standards, samples;
    // Standards listed in another order than the samples: matched by id.
    for (std::size_t i = std::size(kPairs); i-- > 0;) standards.push_back(LabItem(kPairs[i].id, "", kPairs[i].standard));
    for (const LabPair& pair : kPairs) samples.push_back(LabItem(pair.id, "", pair.sample));
    ASSERT_EQ(spektrel_qc_add_standards(run.comparison, standards.data(), static_cast<int64_t>(standards.size())), 0);
    ASSERT_EQ(spektrel_qc_finish_standards(run.comparison), 0);
    const int32_t columns = spektrel_qc_column_count(run.comparison);
    std::vector<SpektrelQcPair> pairs(samples.size());
    std::vector<double> values(samples.size() * static_cast<std::size_t>(columns));
    // Two runs, as a host streams a file in chunks.
    ASSERT_EQ(spektrel_qc_compare(run.comparison, samples.data(), 4, pairs.data(), values.data()), 0);
    // Results are laid out one row per sample, so the second chunk starts 4 pairs and 4 * columns
    // values further on. The counts and statistics read later must cover both calls.
    ASSERT_EQ(spektrel_qc_compare(run.comparison, samples.data() + 4, static_cast<int64_t>(samples.size() - 4),
                                  pairs.data() + 4, values.data() + 4 * static_cast<std::size_t>(columns)),
              0);

    std::vector<double> de00s;
    int fails = 0, warns = 0, passes = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Lab s = Rounded(kPairs[i].sample), r = Rounded(kPairs[i].standard);
        const double* row = values.data() + i * static_cast<std::size_t>(columns);
        const std::string id = kPairs[i].id;
        std::array<double, 3> terms{};
        const double de00 = Ciede2000(s, r, &terms);
        const auto [dc, dh] = ChromaHue(s, r);
        ExpectClose(row[run.Column("de")], DeltaEab(s, r), id + " de");
        ExpectClose(row[run.Column("cmc(2:1)")], Cmc(s, r, 2, 1), id + " cmc(2:1)");
        ExpectClose(row[run.Column("cmc(1:1)")], Cmc(s, r, 1, 1), id + " cmc(1:1)");
        ExpectClose(row[run.Column("de94")], Cie94(s, r), id + " de94");
        ExpectClose(row[run.Column("de00")], de00, id + " de00");
        ExpectClose(row[run.Column("dl")], s.L - r.L, id + " dl");
        ExpectClose(row[run.Column("da")], s.a - r.a, id + " da");
        ExpectClose(row[run.Column("db")], s.b - r.b, id + " db");
        ExpectClose(row[run.Column("dc")], dc, id + " dc");
        ExpectClose(row[run.Column("dh")], dh, id + " dh");
        ExpectClose(row[run.Column("dl00")], terms[0], id + " dl00");
        ExpectClose(row[run.Column("dc00")], terms[1], id + " dc00");
        ExpectClose(row[run.Column("dh00")], terms[2], id + " dh00");
        EXPECT_EQ(pairs[i].matchedBy, SPEKTREL_QC_MATCH_ID) << id;
        const char* standardId = nullptr;
        ASSERT_EQ(spektrel_qc_standard(run.comparison, pairs[i].standard, 0, &standardId, nullptr, nullptr, nullptr), 0);
        // The standards were added in reverse, so P01 sits at index 9. Comparing ids instead of
        // indices shows that the match did not simply follow the order of the list.
        EXPECT_EQ(std::string(standardId), id);
        // The verdict as a QC engineer works it out by hand.
        const double dl = s.L - r.L;
        // Both limits are tested before either warning zone, so a failure on dl outranks a warning
        // on de00. P09 fails on its dl of -0.8 although its de00 is within 1.5, while P08 warns
        // because its rounded dl of about 0.4000015 lies just over 0.4. A value exactly on a limit
        // is still inside it.
        int expected = SPEKTREL_QC_PASS;
        std::string bound;
        if (de00 > 1.5) {
            expected = SPEKTREL_QC_FAIL;
            bound = "de00<=1.5";
        } else if (std::fabs(dl) > 0.5) {
            expected = SPEKTREL_QC_FAIL;
            bound = "dl=-0.5..0.5";
        } else if (de00 > 0.8 * 1.5) {
            expected = SPEKTREL_QC_WARN;
            bound = "de00<=1.5";
        } else if (std::fabs(dl) > 0.8 * 0.5) {
            expected = SPEKTREL_QC_WARN;
            bound = "dl=-0.5..0.5";
        }
        EXPECT_EQ(pairs[i].verdict, expected) << id;
        // A pass has no deciding bound; the null pointer is turned into an empty string so that
        // one comparison serves all verdicts.
        EXPECT_EQ(pairs[i].bound != nullptr ? std::string(pairs[i].bound) : std::string(), bound) << id;
        (expected == SPEKTREL_QC_FAIL ? fails : expected == SPEKTREL_QC_WARN ? warns : passes)++;
        de00s.push_back(de00);
    }
    // The data must produce both outcomes, or the agreement checked above would prove little. P10
    // is the one pass, so a tighter tolerance or a change to that pair can trip the next check.
    ASSERT_GT(fails, 0);
    ASSERT_GT(passes, 0);
    SpektrelQcCounts counts{};
    ASSERT_EQ(spektrel_qc_counts(run.comparison, &counts), 0);
    EXPECT_EQ(counts.samples, 10);
    EXPECT_EQ(counts.fails, fails);
    EXPECT_EQ(counts.warns, warns);
    EXPECT_EQ(counts.passes, passes);

    SpektrelQcStatistics stats{};
    ASSERT_EQ(spektrel_qc_statistics(run.comparison, run.Column("de00"), &stats), 0);
    double mean = 0;
    for (double v : de00s) mean += v / static_cast<double>(de00s.size());
    double squares = 0;
    for (double v : de00s) squares += (v - mean) * (v - mean);
    EXPECT_EQ(stats.count, 10);
    ExpectClose(stats.mean, mean, "mean");
    // Divided by 9 and not 10: the library reports the sample standard deviation, with n - 1.
    ExpectClose(stats.stddev, std::sqrt(squares / 9.0), "stddev");
    ExpectClose(stats.median, Percentile(de00s, 0.5), "median");
    ExpectClose(stats.p90, Percentile(de00s, 0.9), "p90");
    ExpectClose(stats.p95, Percentile(de00s, 0.95), "p95");
    ExpectClose(stats.maximum, *std::max_element(de00s.begin(), de00s.end()), "max");
    // Per column: the de00 bound's own outcome for every pair.
    int de00Fails = 0;
    // This count differs from the verdict count on purpose. P01, P02, P05, P06 and P07 exceed 1.5,
    // which makes five, while six pairs fail overall because P09 fails through dl.
    for (double v : de00s) de00Fails += v > 1.5 ? 1 : 0;
    EXPECT_EQ(stats.fails, de00Fails);
    EXPECT_EQ(stats.passes + stats.warns + stats.fails, 10);
    ASSERT_EQ(spektrel_qc_statistics(run.comparison, run.Column("da"), &stats), 0);
    EXPECT_EQ(stats.passes + stats.warns + stats.fails, 0);  // no bound on da
}

TEST(Comparison, StatisticsOfASmallColumn) {
    SpektrelQcOptions options;
    spektrel_qc_default_options(&options);
    // Without a leading plus the list replaces the defaults. dl is then column 0 and each row
    // holds one value, which is why five values are enough below.
    options.columns = "dl";
    OpenRun run;
    Open(run, options);
    const SpektrelQcItem standard = LabItem("S", "", {50, 0, 0});
    ASSERT_EQ(spektrel_qc_add_standards(run.comparison, &standard, 1), 0);
    std::vector<SpektrelQcItem> samples;
    // The id x matches no standard, so every sample falls back on the single one. Whole lightness
    // values are exact in single precision, which allows the tight 1e-9 margins.
    for (double dl : {1.0, 2.0, 3.0, 4.0, 10.0}) samples.push_back(LabItem("x", "", {50 + dl, 0, 0}));
    std::vector<SpektrelQcPair> pairs(5);
    std::vector<double> values(5);
    ASSERT_EQ(spektrel_qc_compare(run.comparison, samples.data(), 5, pairs.data(), values.data()), 0);
    SpektrelQcStatistics s{};
    ASSERT_EQ(spektrel_qc_statistics(run.comparison, 0, &s), 0);
    EXPECT_EQ(s.count, 5);
    EXPECT_NEAR(s.mean, 4.0, 1e-9);
    EXPECT_NEAR(s.median, 3.0, 1e-9);
    // The deviations from the mean 4 are -3, -2, -1, 0 and 6; their squares sum to 50, and 50 / 4
    // = 12.5.
    EXPECT_NEAR(s.stddev, std::sqrt(12.5), 1e-9);
    // The ranks 0.9 * 4 = 3.6 and 0.95 * 4 = 3.8 fall between the values 4 and 10, giving 7.6 and
    // 8.8.
    EXPECT_NEAR(s.p90, 7.6, 1e-9);
    EXPECT_NEAR(s.p95, 8.8, 1e-9);
    EXPECT_NEAR(s.minimum, 1.0, 1e-9);
    EXPECT_NEAR(s.maximum, 10.0, 1e-9);
    EXPECT_EQ(pairs[0].matchedBy, SPEKTREL_QC_MATCH_SINGLE);
    EXPECT_NE(pairs[0].flags & SPEKTREL_QC_FLAG_NO_TOLERANCE, 0);
}

TEST(Comparison, SamplesFindTheirStandardByIdThenNameOrTheChosenOne) {
    const SpektrelQcItem standards[] = {
        LabItem("101", "ivory", {90, 1, 10}),
        LabItem("102", "sand", {80, 3, 20}),
        LabItem("103", "Ivory", {70, 1, 10}),
    };
    struct Case {
        const char* chosen;
        const char* sampleId;
        const char* sampleName;
        // The expected index into the standards above, or -1 where no standard is found.
        int64_t standard;
        int32_t matchedBy;
    };
    const Case cases[] = {
        {nullptr, "102", "ivory", 1, SPEKTREL_QC_MATCH_ID},      // the id before the name
        {nullptr, "999", "ivory", 0, SPEKTREL_QC_MATCH_NAME},
        {nullptr, "999", "Ivory", 2, SPEKTREL_QC_MATCH_NAME},    // names as written, case included
        {nullptr, "999", "IVORY", -1, SPEKTREL_QC_MATCH_NONE},
        {nullptr, "", "", -1, SPEKTREL_QC_MATCH_NONE},
        {"103", "101", "ivory", 2, SPEKTREL_QC_MATCH_CHOSEN},
        {"sand", "101", "", 1, SPEKTREL_QC_MATCH_CHOSEN},        // a chosen standard by its name
    };
    for (const Case& c : cases) {
        SpektrelQcOptions options;
        spektrel_qc_default_options(&options);
        options.standardId = c.chosen;
        OpenRun run;
        Open(run, options);
        ASSERT_EQ(spektrel_qc_add_standards(run.comparison, standards, 3), 0);
        ASSERT_EQ(spektrel_qc_finish_standards(run.comparison), 0);
        const SpektrelQcItem sample = LabItem(c.sampleId, c.sampleName, {85, 2, 15});
        SpektrelQcPair pair{};
        std::vector<double> values(static_cast<std::size_t>(spektrel_qc_column_count(run.comparison)));
        ASSERT_EQ(spektrel_qc_compare(run.comparison, &sample, 1, &pair, values.data()), 0);
        EXPECT_EQ(pair.standard, c.standard) << c.sampleId << " " << c.sampleName;
        EXPECT_EQ(pair.matchedBy, c.matchedBy) << c.sampleId << " " << c.sampleName;
        // No tolerance is set, so a matched pair passes however far apart the colours are; what is
        // tested is the choice of the standard.
        EXPECT_EQ(pair.verdict, c.standard < 0 ? SPEKTREL_QC_UNMATCHED : SPEKTREL_QC_PASS);
        if (c.standard >= 0) {
            // Each case opens its own comparison, so the use count starts afresh and one matched
            // sample makes it 1.
            EXPECT_EQ(spektrel_qc_standard_uses(run.comparison, c.standard), 1);
        }
    }
}

TEST(Comparison, DuplicateIdsAreRefusedNamingBothUnlessAnotherStandardIsChosen) {
    SpektrelQcItem standards[] = {LabItem("7", "a", {50, 0, 0}), LabItem("8", "b", {60, 0, 0}), LabItem("7", "c", {70, 0, 0})};
    standards[0].where = "std.txt line 9";
    standards[2].where = "std.txt line 11";
    struct Case {
        const char* chosen;
        int32_t status;
    };
    // Choosing 7 is as ambiguous as choosing nothing, because two standards carry that id. With 8
    // chosen no sample is matched by id, so the repeated 7 does no harm and the list is accepted.
    for (const Case& c : {Case{nullptr, SPEKTREL_QC_ERR_DATA}, Case{"7", SPEKTREL_QC_ERR_DATA}, Case{"8", SPEKTREL_QC_OK}}) {
        SpektrelQcOptions options;
        spektrel_qc_default_options(&options);
        options.standardId = c.chosen;
        OpenRun run;
        Open(run, options);
        EXPECT_EQ(spektrel_qc_add_standards(run.comparison, standards, 3), c.status) << (c.chosen ? c.chosen : "none");
        if (c.status != SPEKTREL_QC_OK) {
            const std::string message = spektrel_qc_last_error(run.comparison);
            EXPECT_NE(message.find("std.txt line 9"), std::string::npos) << message;
            EXPECT_NE(message.find("std.txt line 11"), std::string::npos) << message;
        }
    }
}

TEST(Comparison, AnItemWithoutIdOrNameIsNamedByItsPlace) {
    // A caller's arrays (Python's numpy input) carry no ids: the message
    // counts the item as the user counts rows, from 1.
    const double nan = std::nan("");
    // The first standard is valid and the second has a NaN in b*, so the message must say number 2
    // for the item at index 1.
    SpektrelQcItem standards[] = {LabItem(nullptr, nullptr, {50, 0, 0}), LabItem(nullptr, nullptr, {60, 0, nan})};
    SpektrelQcOptions options;
    spektrel_qc_default_options(&options);
    OpenRun run;
    Open(run, options);
    EXPECT_EQ(spektrel_qc_add_standards(run.comparison, standards, 2), SPEKTREL_QC_ERR_DATA);
    EXPECT_EQ(std::string(spektrel_qc_last_error(run.comparison)),
              "standard number 2 (it has no id or name): has no finite CIELAB value in single precision");
}

TEST(Comparison, ColoursBeyondSinglePrecisionAreNoValues) {
    // 1e39 is finite in double but an infinity in the batch library's float:
    // the standard is refused, the sample is an error, never inf or NaN differences.
    const SpektrelQcItem huge = LabItem("1", "huge", {50, 1e39, 0});
    SpektrelQcOptions options;
    spektrel_qc_default_options(&options);
    {
        // The refused standard gets a comparison of its own, so that the sample check below starts
        // from a clean list.
        OpenRun run;
        Open(run, options);
        EXPECT_EQ(spektrel_qc_add_standards(run.comparison, &huge, 1), SPEKTREL_QC_ERR_DATA);
        EXPECT_NE(std::string(spektrel_qc_last_error(run.comparison)).find("no finite CIELAB value"), std::string::npos);
    }
    OpenRun run;
    Open(run, options);
    const SpektrelQcItem standard = LabItem("1", "grey", {50, 0, 0});
    ASSERT_EQ(spektrel_qc_add_standards(run.comparison, &standard, 1), SPEKTREL_QC_OK);
    SpektrelQcPair pair{};
    std::vector<double> values(static_cast<std::size_t>(spektrel_qc_column_count(run.comparison)));
    // The call itself succeeds: an unusable sample is reported in its own pair, and its row is
    // filled with NaN so that no number can be mistaken for a result.
    ASSERT_EQ(spektrel_qc_compare(run.comparison, &huge, 1, &pair, values.data()), SPEKTREL_QC_OK);
    EXPECT_EQ(pair.verdict, SPEKTREL_QC_ERROR);
    for (double value : values) EXPECT_TRUE(std::isnan(value));
}

TEST(Comparison, OptionsAreCheckedWhenOpened) {
    // The two names differ in case alone, so this also fixes that illuminant names are compared
    // without regard to case.
    const SpektrelQcIlluminant twice[] = {{3, "D65"}, {0, "d65"}};
    struct Case {
        const char* what;
        // A lambda stored as a plain function pointer cannot capture anything, so whatever the
        // cases refer to by name needs static storage.
        void (*change)(SpektrelQcOptions&);
        const char* message;
    };
    static const SpektrelQcIlluminant* twicePointer = twice;
    // Names that no column could call by after '@'.
    static const SpektrelQcIlluminant blank[] = {{3, "D65"}, {0, " A"}};
    static const SpektrelQcIlluminant separator[] = {{3, "D65"}, {0, "A;B"}};
    // One illuminant is enough here: its name is checked even when there is no second one to tell
    // it from.
    static const SpektrelQcIlluminant operatorName[] = {{3, "X<1"}};
    static const SpektrelQcIlluminant at[] = {{3, "D65"}, {0, "A@B"}};
    const Case cases[] = {
        {"warn", [](SpektrelQcOptions& o) { o.warn = 1.5; }, "warn fraction"},
        {"no illuminant", [](SpektrelQcOptions& o) { o.illuminantCount = 0; }, "at least one illuminant"},
        {"illuminant twice", [](SpektrelQcOptions& o) { o.illuminants = twicePointer; o.illuminantCount = 2; }, "named twice"},
        {"blank in a name", [](SpektrelQcOptions& o) { o.illuminants = blank; o.illuminantCount = 2; },
         "illuminant ' A': a name that columns and tolerances call by (de00@NAME) holds no blank"},
        {"separator in a name", [](SpektrelQcOptions& o) { o.illuminants = separator; o.illuminantCount = 2; }, "illuminant 'A;B'"},
        {"operator in a name", [](SpektrelQcOptions& o) { o.illuminants = operatorName; o.illuminantCount = 1; }, "illuminant 'X<1'"},
        {"'@' in a name", [](SpektrelQcOptions& o) { o.illuminants = at; o.illuminantCount = 2; }, "illuminant 'A@B'"},
        {"observer", [](SpektrelQcOptions& o) { o.observer = 2; }, "observer index 2"},
        {"column", [](SpektrelQcOptions& o) { o.columns = "de00,dq"; }, "column 'dq'"},
        {"tolerance", [](SpektrelQcOptions& o) { o.tolerances = "de00<=1; dl<<1"; }, "tolerance 'dl<<1'"},
        {"factors", [](SpektrelQcOptions& o) { o.cmc[1] = 0; }, "--cmc: the CMC factors l:c must be positive"},
    };
    for (const Case& c : cases) {
        SpektrelQcOptions options;
        spektrel_qc_default_options(&options);
        c.change(options);
        int32_t status = 0;
        SpektrelQcComparison* comparison = spektrel_qc_open(&options, &status);
        EXPECT_EQ(comparison, nullptr) << c.what;
        EXPECT_EQ(status, SPEKTREL_QC_ERR_USAGE) << c.what;
        EXPECT_NE(std::string(spektrel_qc_last_error(nullptr)).find(c.message), std::string::npos)
            << c.what << ": " << spektrel_qc_last_error(nullptr);
        // Normally null at this point; the call releases the handle if an option that should be
        // refused was accepted after all.
        spektrel_qc_close(comparison);
    }
    // A chosen standard that is not there is a usage error once the standards are known.
    SpektrelQcOptions options;
    spektrel_qc_default_options(&options);
    options.standardId = "nope";
    OpenRun run;
    Open(run, options);
    const SpektrelQcItem standard = LabItem("1", "one", {50, 0, 0});
    // Adding must still succeed, because the chosen standard could arrive with a later call. Only
    // finishing the standards settles that it is absent.
    ASSERT_EQ(spektrel_qc_add_standards(run.comparison, &standard, 1), 0);
    EXPECT_EQ(spektrel_qc_finish_standards(run.comparison), SPEKTREL_QC_ERR_USAGE);
    // Said for every host (the tool's --standard, Python's standard=), naming no option.
    EXPECT_EQ(std::string(spektrel_qc_last_error(run.comparison)),
              "the chosen standard 'nope': no standard has that id or name");
}

TEST(Comparison, StandardsOwnTolerancesApplyUnlessTheOptionsReplaceThem) {
    const SpektrelQcItem standards[] = {LabItem("1", "", {50, 0, 0}, "de<=0.5"), LabItem("2", "", {50, 0, 0})};
    const SpektrelQcItem sample = LabItem("1", "", {50, 1, 0});  // ΔE*ab 1
    // The cast gives both list elements the type const char*; with a bare nullptr the loop could
    // not deduce one.
    for (const char* options_tolerance : {static_cast<const char*>(nullptr), "de<=2"}) {
        SpektrelQcOptions options;
        spektrel_qc_default_options(&options);
        options.tolerances = options_tolerance;
        OpenRun run;
        Open(run, options);
        ASSERT_EQ(spektrel_qc_add_standards(run.comparison, standards, 2), 0);
        SpektrelQcPair pair{};
        std::vector<double> values(static_cast<std::size_t>(spektrel_qc_column_count(run.comparison)));
        ASSERT_EQ(spektrel_qc_compare(run.comparison, &sample, 1, &pair, values.data()), 0);
        // The difference is 1. The standard's own limit of 0.5 fails it, and the limit of 2 from
        // the options passes it.
        EXPECT_EQ(pair.verdict, options_tolerance == nullptr ? SPEKTREL_QC_FAIL : SPEKTREL_QC_PASS);
        // One and not two: the second standard brings no tolerance, so there is nothing of its own
        // to replace.
        EXPECT_EQ(spektrel_qc_standards_overridden(run.comparison), options_tolerance == nullptr ? 0 : 1);
    }
    // A standard's malformed tolerance names the standard.
    SpektrelQcOptions options;
    spektrel_qc_default_options(&options);
    OpenRun run;
    Open(run, options);
    SpektrelQcItem bad = LabItem("9", "", {50, 0, 0}, "de<=x");
    bad.where = "library standard 'nine'";
    // A malformed tolerance is a usage error, unlike an unusable colour or a repeated id, which
    // are data errors.
    EXPECT_EQ(spektrel_qc_add_standards(run.comparison, &bad, 1), SPEKTREL_QC_ERR_USAGE);
    EXPECT_NE(std::string(spektrel_qc_last_error(run.comparison)).find("library standard 'nine'"), std::string::npos);
}

TEST(Comparison, BlackColoursAreFlaggedAndComputedAsTheLibraryConvertsThem) {
    SpektrelQcOptions options;
    spektrel_qc_default_options(&options);
    options.tolerances = "cmc(2:1)<=2";
    OpenRun run;
    Open(run, options);
    const SpektrelQcItem standards[] = {LabItem("near", "", {0.001f, 0.9, 0.4}), LabItem("zero", "", {0.0, 0.9, 0.4})};
    ASSERT_EQ(spektrel_qc_add_standards(run.comparison, standards, 2), 0);
    const SpektrelQcItem samples[] = {LabItem("near", "", {0.0, 0.5, 0.2}), LabItem("zero", "", {0.001f, 0.5, 0.2}),
                                      LabItem("near", "", {0.002f, 0.5, 0.2})};
    SpektrelQcPair pairs[3];
    const int32_t columns = spektrel_qc_column_count(run.comparison);
    std::vector<double> values(3 * static_cast<std::size_t>(columns));
    ASSERT_EQ(spektrel_qc_compare(run.comparison, samples, 3, pairs, values.data()), 0);
    // The mask keeps the two black flags and drops any others, so the check does not depend on
    // unrelated bits.
    EXPECT_EQ(pairs[0].flags & 3, SPEKTREL_QC_FLAG_BLACK_SAMPLE);
    EXPECT_EQ(pairs[1].flags & 3, SPEKTREL_QC_FLAG_BLACK_STANDARD);
    EXPECT_EQ(pairs[2].flags & 3, 0);
    const int cmc = run.Column("cmc(2:1)");
    const Lab near{static_cast<float>(0.001f), 0.9, 0.4}, zero{0.0, 0.9, 0.4};
    ExpectClose(values[static_cast<std::size_t>(cmc)], Cmc(Rounded({0.0, 0.5, 0.2}), Rounded(near), 2, 1), "black sample");
    // The second row starts at columns. With a black standard Lch gives chroma 0, so f is 0 and
    // both sc and sh come down to 0.638.
    ExpectClose(values[static_cast<std::size_t>(columns + cmc)], Cmc(Rounded({0.001f, 0.5, 0.2}), zero, 2, 1), "black standard");
    SpektrelQcCounts counts{};
    spektrel_qc_counts(run.comparison, &counts);
    EXPECT_EQ(counts.black, 2);
}

// A smooth reflectance spectrum of 36 bands.
std::vector<double> Spectrum(double level, double slope, double wave) {
    std::vector<double> values;
    for (int i = 0; i < SPEKTREL_QC_BANDS; ++i) {
        // x runs from 0 at the first band to exactly 1 at the last, so the sine completes three
        // full periods. With level 0.3 and slope 0.3 the smooth part rises from 0.3 to 0.6.
        const double x = i / 35.0;
        values.push_back(level + slope * x + wave * std::sin(6.0 * kPi * x));
    }
    return values;
}

TEST(Comparison, MetamerismIndexRemovesTheDifferenceUnderThePrimary) {
    // The first illuminant is the primary one: its columns are called by the bare name, as de00,
    // and those of the second by de00@A.
    const SpektrelQcIlluminant illuminants[] = {{SPEKTREL_ILLUMINANT_D65, "D65"}, {SPEKTREL_ILLUMINANT_A, "A"}};
    SpektrelQcOptions options;
    spektrel_qc_default_options(&options);
    options.illuminants = illuminants;
    options.illuminantCount = 2;
    OpenRun run;
    Open(run, options);
    const std::vector<double> standard = Spectrum(0.3, 0.3, 0.0);
    const std::vector<double> scaled = [&] {
        std::vector<double> v = standard;
        // The same factor in every band keeps the shape of the spectrum, so the copy is darker or
        // lighter without being metameric.
        for (double& x : v) x *= 0.8;
        return v;
    }();
    const std::vector<double> wavy = Spectrum(0.3, 0.3, 0.05);
    SpektrelQcItem standardItem{};
    standardItem.id = "S";
    standardItem.spectrum = standard.data();
    ASSERT_EQ(spektrel_qc_add_standards(run.comparison, &standardItem, 1), 0);
    SpektrelQcItem samples[3]{};
    samples[0].spectrum = standard.data();
    samples[1].spectrum = scaled.data();
    samples[2].spectrum = wavy.data();
    SpektrelQcPair pairs[3];
    const int32_t columns = spektrel_qc_column_count(run.comparison);
    std::vector<double> values(3 * static_cast<std::size_t>(columns));
    ASSERT_EQ(spektrel_qc_compare(run.comparison, samples, 3, pairs, values.data()), 0);
    const int mi = run.Column("mi@A"), de00a = run.Column("de00@A"), de00 = run.Column("de00");
    ASSERT_GE(mi, 0);
    const auto at = [&](int sample, int column) { return values[static_cast<std::size_t>(sample * columns + column)]; };
    // Exact zeros are expected, because sample and standard are the same numbers and go through
    // the same arithmetic.
    EXPECT_EQ(at(0, mi), 0.0);
    EXPECT_EQ(at(0, de00a), 0.0);
    // A lighter copy differs under both illuminants, but the correction makes it a match under A too.
    EXPECT_GT(at(1, de00), 3.0);
    EXPECT_GT(at(1, de00a), 3.0);
    EXPECT_LT(at(1, mi), 0.01);
    // A spectrum of another shape keeps an index of its own.
    EXPECT_GT(at(2, mi), 0.05);
    // CIELAB samples have no spectrum: no index, and the verdict does not depend on it.
    const SpektrelQcItem labSample = LabItem("S", "", {50, 0, 0});
    SpektrelQcPair pair{};
    std::vector<double> row(static_cast<std::size_t>(columns));
    ASSERT_EQ(spektrel_qc_compare(run.comparison, &labSample, 1, &pair, row.data()), 0);
    EXPECT_TRUE(std::isnan(row[static_cast<std::size_t>(mi)]));
    // The missing spectrum costs the sample its index under A, but the primary difference is still
    // computed from its CIELAB values against the standard's spectrum.
    EXPECT_FALSE(std::isnan(row[static_cast<std::size_t>(de00)]));
}

TEST(Comparison, ToleranceContourLiesAtTheLimit) {
    SpektrelQcOptions options;
    spektrel_qc_default_options(&options);
    OpenRun run;
    Open(run, options);
    const double standard[3] = {55.0, 30.0, 12.0};
    std::vector<double> ab(2 * 36);
    ASSERT_EQ(spektrel_qc_tolerance_contour(run.comparison, "de00", standard, 1.0, 36, ab.data()), 0);
    for (int i = 0; i < 36; ++i) {
        // The contour is returned as 36 pairs of a* and b* offsets from the standard, at its own
        // lightness, so they are added to 30 and 12 before the difference is taken.
        const Lab point{55.0, 30.0 + ab[static_cast<std::size_t>(2 * i)], 12.0 + ab[static_cast<std::size_t>(2 * i + 1)]};
        EXPECT_NEAR(Ciede2000(Rounded(point), Rounded({55.0, 30.0, 12.0})), 1.0, 2e-3) << i;
    }
    // A lightness difference does not change within the a*b* plane, so it has no contour there and
    // the request is refused.
    EXPECT_EQ(spektrel_qc_tolerance_contour(run.comparison, "dl", standard, 1.0, 36, ab.data()), SPEKTREL_QC_ERR_USAGE);
}

}  // namespace
