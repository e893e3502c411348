// Spectra on a computation's grid: the rule chosen for each file's grid, its
// weights, the extension of short ranges and the refusals; the user
// illuminant of 97 points from any format.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "reader_test_support.h"

namespace spektrel::readers {
namespace {

using testing::ErrorOf;
using testing::Fixture;
using testing::Mentions;

FileInfo InfoWith(const std::vector<double>& wavelengths) {
    FileInfo info;
    info.path = "grid.cgats";
    info.wavelengths = wavelengths;
    return info;
}

std::vector<double> Range(double start, double end, double step) {
    std::vector<double> values;
    for (double w = start; w <= end + 1e-9; w += step) values.push_back(w);
    return values;
}

// The values of one sample resampled with the options, as doubles.
std::vector<double> Resampled(const std::vector<double>& wavelengths, const std::vector<double>& values,
                              const ResampleOptions& options = {}, const Grid& grid = kReflectanceGrid) {
    const Resampler resampler(InfoWith(wavelengths), grid, options, "a reflectance spectrum");
    Sample sample;
    sample.values = values;
    std::vector<float> out(resampler.Points());
    resampler.Apply(sample, 1.0, out.data());
    return std::vector<double>(out.begin(), out.end());
}

// f evaluated at every wavelength.
template <typename F>
std::vector<double> Evaluated(const std::vector<double>& wavelengths, F f) {
    std::vector<double> values;
    for (double w : wavelengths) values.push_back(f(w));
    return values;
}

TEST(Resampler, PicksThePointsOfAFinerGridAndDivides) {
    const FileInfo info = InfoWith(Range(360, 780, 5));
    const Resampler resampler(info, kReflectanceGrid, {}, "a reflectance spectrum");
    ASSERT_EQ(resampler.Points(), 36u);
    EXPECT_EQ(resampler.Rule(), ResampleRule::Point);
    Sample sample;
    sample.values = info.wavelengths;  // each value is its wavelength
    std::vector<float> values(36);
    resampler.Apply(sample, 10.0, values.data());
    EXPECT_EQ(values[0], 38.0f);
    EXPECT_EQ(values[35], 73.0f);
    EXPECT_TRUE(Mentions(resampler.Note(), {"360 to 780 nm in 5 nm steps (85 values) read on 380 to 730 nm in 10 nm "
                                            "steps by the value at each 10 nm point (--resample band",
                                            "360 to 375 nm not used", "735 to 780 nm not used"}));
    // Wavelengths written with decimals still match.
    const Resampler decimals(InfoWith({380.004, 389.996, 400.0}), Grid{380, 400, 10}, {}, "x");
    EXPECT_EQ(decimals.Points(), 3u);
    EXPECT_EQ(decimals.Rule(), ResampleRule::Point);
    // A 10 nm file covering the grid is read as written, without a note.
    const Resampler plain(InfoWith(Range(360, 780, 10)), kReflectanceGrid, {}, "x");
    EXPECT_EQ(plain.Note(), "");
    EXPECT_TRUE(plain.Extended().empty());
}

// The rule for each kind of grid and request, and the weights it gives.
TEST(Resampler, ChoosesTheRuleByTheGridAndTheRequest) {
    struct Case {
        std::vector<double> wavelengths;
        bool power;
        std::optional<ResampleRule> asked;
        ResampleRule rule;
    };
    const std::vector<Case> cases = {
        {Range(380, 730, 5), false, std::nullopt, ResampleRule::Point},
        {Range(380, 730, 5), true, std::nullopt, ResampleRule::Band},
        {Range(380, 730, 5), false, ResampleRule::Band, ResampleRule::Band},
        {Range(380, 730, 5), true, ResampleRule::Point, ResampleRule::Point},
        {Range(380, 730, 1), true, std::nullopt, ResampleRule::Band},
        {Range(380, 730, 2), true, std::nullopt, ResampleRule::Band},
        {Range(380, 730, 10), true, ResampleRule::Band, ResampleRule::Point},  // the same step: as written
        {Range(380, 740, 20), false, ResampleRule::Point, ResampleRule::Interpolation},
        {Range(375, 735, 10), false, std::nullopt, ResampleRule::Interpolation},  // offset by 5
        {Range(381, 731, 2), false, std::nullopt, ResampleRule::Interpolation},   // finer, points off the grid
        {Range(380, 730, 3), false, std::nullopt, ResampleRule::Interpolation},   // step not dividing 10
        {{380, 385, 400, 410, 430, 450, 470, 490, 510, 530, 550, 570, 590, 610, 630, 650, 670, 690, 710, 730},
         false, std::nullopt, ResampleRule::Interpolation},  // uneven
    };
    for (const Case& c : cases) {
        ResampleOptions options;
        options.power = c.power;
        options.rule = c.asked;
        const Resampler resampler(InfoWith(c.wavelengths), kReflectanceGrid, options, "x");
        EXPECT_EQ(resampler.Rule(), c.rule) << DescribeCoverage(c.wavelengths) << " power " << c.power;
        // Every rule keeps a constant, and each point's weights sum to one.
        for (std::size_t i = 0; i < resampler.Points(); ++i) {
            double sum = 0.0;
            for (std::size_t k = resampler.Starts()[i]; k < resampler.Starts()[i + 1]; ++k) sum += resampler.Weights()[k];
            EXPECT_NEAR(sum, 1.0, 1e-12) << DescribeCoverage(c.wavelengths) << " point " << i;
        }
    }
}

TEST(Resampler, TheBandKeepsTheEnergyOfALineBetweenThePoints) {
    ResampleOptions power;
    power.power = true;
    // A line at 545 nm on 5 nm data: half of it at 540 and half at 550 nm.
    const std::vector<double> w5 = Range(380, 730, 5);
    const std::vector<double> line5 = Evaluated(w5, [](double w) { return w == 545 ? 8.0 : 1.0; });
    const std::vector<double> band = Resampled(w5, line5, power);
    EXPECT_DOUBLE_EQ(band[16], 1.0 + 7.0 / 4.0);  // 540 nm
    EXPECT_DOUBLE_EQ(band[17], 1.0 + 7.0 / 4.0);  // 550 nm
    EXPECT_DOUBLE_EQ(band[15], 1.0);
    EXPECT_DOUBLE_EQ(band[0], 1.0);  // the band at 380 nm takes 375 nm as 380 nm
    // The sum over the grid, times its step, is the integral of the 5 nm data.
    double sum5 = 0.0, sum10 = 0.0;
    for (double v : line5) sum5 += v * 5.0;
    for (double v : band) sum10 += v * 10.0;
    EXPECT_NEAR(sum10, sum5, 5.0);  // the ends differ by half a 5 nm step
    // The point rule drops the line.
    EXPECT_DOUBLE_EQ(Resampled(w5, line5)[16], 1.0);
    // On 1 nm data the weights fall linearly: a line 3 nm above 550 nm gives 7/100 of itself to 550.
    const std::vector<double> w1 = Range(370, 740, 1);
    const std::vector<double> line1 = Evaluated(w1, [](double w) { return w == 553 ? 101.0 : 1.0; });
    const std::vector<double> band1 = Resampled(w1, line1, power);
    EXPECT_NEAR(band1[17], 1.0 + 100.0 * 7.0 / 100.0, 1e-5);
    EXPECT_NEAR(band1[18], 1.0 + 100.0 * 3.0 / 100.0, 1e-5);
    const Resampler resampler(InfoWith(w5), kReflectanceGrid, power, "x");
    EXPECT_TRUE(Mentions(resampler.Note(), {"by the 10 nm triangular band around each point (1/4, 1/2, 1/4 of the "
                                            "values 5 nm apart)", "--resample point"}));
}

TEST(Resampler, InterpolatesCoarserAndOffsetGridsExactlyForCubics) {
    const auto cubic = [](double w) { const double x = (w - 550.0) / 100.0; return 0.5 + 0.2 * x - 0.1 * x * x + 0.05 * x * x * x; };
    const std::vector<std::vector<double>> grids = {
        Range(380, 740, 20), Range(375, 735, 10), Range(360, 780, 20),
        {380, 385, 400, 410, 430, 450, 470, 490, 510, 530, 550, 570, 590, 610, 630, 650, 670, 690, 710, 730},
    };
    for (const std::vector<double>& w : grids) {
        const std::vector<double> values = Resampled(w, Evaluated(w, cubic));
        for (std::size_t i = 0; i < 36; ++i) {
            EXPECT_NEAR(values[i], cubic(380.0 + 10.0 * double(i)), 1e-6) << DescribeCoverage(w) << " at " << 380 + 10 * i;
        }
    }
    const Resampler resampler(InfoWith(Range(380, 740, 20)), kReflectanceGrid, {}, "x");
    EXPECT_TRUE(Mentions(resampler.Note(), {"380 to 740 nm in 20 nm steps (19 values) read on 380 to 730 nm in 10 nm "
                                            "steps by cubic Lagrange interpolation through the 4 nearest wavelengths"}));
}

TEST(Resampler, ExtendsShortRangesWithTheNearestValueAndSaysWhich) {
    const std::vector<double> w = Range(400, 700, 10);
    const std::vector<double> values = Resampled(w, w);  // each value its wavelength
    EXPECT_EQ(values[0], 400.0);
    EXPECT_EQ(values[1], 400.0);
    EXPECT_EQ(values[2], 400.0);
    EXPECT_EQ(values[32], 700.0);
    EXPECT_EQ(values[35], 700.0);
    const Resampler resampler(InfoWith(w), kReflectanceGrid, {}, "x");
    EXPECT_EQ(resampler.Extended(), (std::vector<double>{380, 390, 710, 720, 730}));
    EXPECT_EQ(resampler.Note(), "400 to 700 nm in 10 nm steps (31 values) read on 380 to 730 nm in 10 nm steps by the "
                                "value at each point; 380 and 390 nm extended with the value at 400 nm; 710, 720 and "
                                "730 nm extended with the value at 700 nm (by up to 30 nm: --extend)");
    // More with a larger extension.
    ResampleOptions wide;
    wide.extend = 50;
    EXPECT_EQ(Resampled(Range(420, 700, 10), Range(420, 700, 10), wide)[0], 420.0);
}

TEST(Resampler, RefusesWhatItCannotResampleNamingTheWayOut) {
    struct Case {
        std::vector<double> wavelengths;
        std::vector<std::string> mentions;
    };
    const std::vector<Case> cases = {
        {Range(420, 700, 10), {"grid.cgats: the spectra cover 420 to 700 nm in 10 nm steps (29 values); "
                               "a reflectance spectrum needs 380 to 730 nm in 10 nm steps, which reaches 40 nm below "
                               "420 nm; ranges are extended with the nearest value by at most 30 nm (--extend 40 would "
                               "accept it)"}},
        {Range(380, 690, 10), {"40 nm above 690 nm", "--extend 40"}},
        {Range(380, 730, 25), {"25 nm steps", "the step of 25 nm from 380 to 405 nm is above the 20 nm that are "
                               "interpolated over; measure at 20 nm or finer"}},
        {{380, 400, 450, 470, 730}, {"uneven steps", "the step of 50 nm from 400 to 450 nm"}},
        {{550}, {"550 nm only", "--extend 180"}},
        {{380, 400, 390, 730}, {"out of order or repeated: 390 nm follows 400 nm"}},
        {{380, 400, 400, 730}, {"out of order or repeated: 400 nm follows 400 nm"}},
        {{}, {"no wavelengths"}},
        // Not a number compares with nothing: alone it would pass every order and range check.
        {{std::nan("")}, {"a wavelength is nan; each wavelength must be a finite number of nm"}},
        {{380, 390, std::numeric_limits<double>::infinity()}, {"a wavelength is inf"}},
    };
    for (const Case& c : cases) {
        const ReadError error =
            ErrorOf([&] { Resampler(InfoWith(c.wavelengths), kReflectanceGrid, {}, "a reflectance spectrum"); });
        EXPECT_EQ(error.Line(), 0u);
        EXPECT_TRUE(Mentions(error.what(), c.mentions));
    }
    // A gap beyond the grid does not matter.
    std::vector<double> beyond = Range(380, 730, 10);
    beyond.push_back(900);
    EXPECT_EQ(Resampler(InfoWith(beyond), kReflectanceGrid, {}, "x").Points(), 36u);
}

TEST(Resampler, RefusesValuesBeyondSinglePrecisionAndWrongCounts) {
    const FileInfo info = InfoWith({380});
    const Resampler resampler(info, Grid{380, 380, 10}, {}, "x");
    Sample sample;
    sample.id = "big";
    sample.line = 7;
    sample.values = {1e30};
    float value = 0.0f;
    resampler.Apply(sample, 1e4, &value);
    EXPECT_EQ(value, 1e26f);
    ReadError error = ErrorOf([&] { resampler.Apply(sample, 1e-9, &value); });
    EXPECT_EQ(std::string(error.what()), "grid.cgats: line 7, sample 'big': the value 1e+30 at 380 nm is beyond single precision");
    sample.values = {1, 2};
    error = ErrorOf([&] { resampler.Apply(sample, 1, &value); });
    EXPECT_TRUE(Mentions(error.what(), {"sample 'big': the sample has 2 values for 1 wavelengths"}));
}

TEST(UserIlluminant, ReadFromCsvOrCgatsAlike) {
    const std::vector<float> csv = ReadUserIlluminant(Fixture("user_illuminant_d65.csv"));
    ASSERT_EQ(csv.size(), 97u);
    EXPECT_EQ(csv[0], 0.0341f);
    EXPECT_EQ(csv[40], 109.354f);  // 500 nm
    EXPECT_EQ(ReadUserIlluminant(Fixture("user_illuminant_d65.cgats")), csv);
}

// The values themselves (negative, all zero) are the host layer's rule, tested
// in tests/host and through the tool: the reader gives them as written.
TEST(UserIlluminant, GivesTheValuesAsWritten) {
    std::string negative = "nm,U\n";
    for (int w = 300; w <= 780; w += 5) negative += std::to_string(w) + "," + (w == 500 ? "-1" : "0") + "\n";
    const testing::TemporaryDirectory directory;
    const std::vector<float> power = ReadUserIlluminant(directory.Write("illuminant", negative));
    ASSERT_EQ(power.size(), 97u);
    EXPECT_EQ(power[40], -1.0f);
    EXPECT_EQ(power[41], 0.0f);
}

TEST(UserIlluminant, RefusesFilesThatHoldNoOneDistribution) {
    std::string pair = "nm,A,B\n";
    for (int w = 300; w <= 780; w += 5) pair += std::to_string(w) + ",1,2\n";
    std::string short_ = "nm,U\n";
    for (int w = 380; w <= 780; w += 5) short_ += std::to_string(w) + ",1\n";
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {pair, {"must hold exactly one distribution, it holds 2"}},
        {short_, {"380 to 780 nm", "a user illuminant needs 300 to 780 nm in 5 nm steps", "--extend 80"}},
    };
    const testing::TemporaryDirectory directory;
    for (const auto& [text, mentions] : cases) {
        const std::string name = directory.Write("illuminant", text);
        const ReadError error = ErrorOf([&] { ReadUserIlluminant(name); });
        EXPECT_TRUE(Mentions(error.what(), mentions));
    }
}

// A 1 nm illuminant is read by the 5 nm band: a line between the points keeps its power.
TEST(UserIlluminant, AFinerGridIsReadByTheBand) {
    std::string text = "nm,U\n";
    for (int w = 300; w <= 780; ++w) text += std::to_string(w) + "," + (w == 502 ? "6" : "1") + "\n";
    const testing::TemporaryDirectory directory;
    std::string note;
    const std::vector<float> power = ReadUserIlluminant(directory.Write("illuminant_1nm.csv", text), {}, {}, &note);
    ASSERT_EQ(power.size(), 97u);
    EXPECT_NEAR(power[40], 1.0 + 5.0 * 3.0 / 25.0, 1e-6);  // 500 nm
    EXPECT_NEAR(power[41], 1.0 + 5.0 * 2.0 / 25.0, 1e-6);  // 505 nm
    EXPECT_TRUE(Mentions(note, {"300 to 780 nm in 1 nm steps (481 values)", "the 5 nm triangular band"}));
}

// A 10 nm illuminant reaches the 5 nm grid by linear interpolation: beside a
// line the power stays between its neighbours, where a cubic would give
// -0.875 at 525 and 555 nm, and the nodes keep their values. Reflectance on the same
// grid stays cubic.
TEST(UserIlluminant, ACoarserGridIsInterpolatedLinearlyAndStaysPositive) {
    std::string text = "nm,U\n";
    for (int w = 300; w <= 780; w += 10) text += std::to_string(w) + "," + (w == 540 ? "31" : "1") + "\n";
    const testing::TemporaryDirectory directory;
    std::string note;
    const std::vector<float> power = ReadUserIlluminant(directory.Write("lamp_10nm.csv", text), {}, {}, &note);
    ASSERT_EQ(power.size(), 97u);
    for (std::size_t i = 0; i < power.size(); ++i) EXPECT_GE(power[i], 1.0f) << 300 + 5 * i << " nm";
    EXPECT_EQ(power[45], 1.0f);   // 525 nm
    EXPECT_EQ(power[46], 1.0f);   // 530 nm
    EXPECT_EQ(power[47], 16.0f);  // 535 nm
    EXPECT_EQ(power[48], 31.0f);  // 540 nm
    EXPECT_EQ(power[49], 16.0f);  // 545 nm
    EXPECT_EQ(power[51], 1.0f);   // 555 nm
    EXPECT_TRUE(Mentions(note, {"300 to 780 nm in 10 nm steps (49 values) read on 300 to 780 nm in 5 nm steps by "
                                "linear interpolation between the two nearest wavelengths"}));
    // The same weights on the colour grid from 20 nm power; cubic for reflectance.
    ResampleOptions asPower;
    asPower.power = true;
    const std::vector<double> w20 = Range(380, 740, 20);
    const std::vector<double> line = Evaluated(w20, [](double w) { return w == 540 ? 31.0 : 1.0; });
    EXPECT_DOUBLE_EQ(Resampled(w20, line, asPower)[15], 16.0);  // 530 nm
    EXPECT_DOUBLE_EQ(Resampled(w20, line, asPower)[14], 1.0);   // 520 nm
    EXPECT_LT(Resampled(w20, line)[13], 0.0);                   // 510 nm: the cubic's swing
}

}  // namespace
}  // namespace spektrel::readers
