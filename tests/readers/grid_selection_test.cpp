// Spectra on a computation's grid: points picked, never interpolated, and
// the user illuminant of 97 points from any format.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "reader_test_support.h"

namespace spektrel::readers {
namespace {

using testing::ErrorOf;
using testing::Fixture;
using testing::Mentions;

// The tests hand wavelengths, built in memory or written to disk, to GridSelection or
// ReadUserIlluminant and check the floats that come out or the text of the ReadError. A selection
// is first built from the file's wavelengths and the wanted grid, which is where a missing point
// is refused. Pick then divides a sample's values by a given number and refuses a result too large
// for a float.
FileInfo InfoWith(const std::vector<double>& wavelengths) {
    FileInfo info;
    info.path = "grid.cgats";
    info.wavelengths = wavelengths;
    return info;
}

// The end belongs to the range, and the 1e-9 keeps it there when repeated adding lands a hair
// above it: Range(360, 780, 5) gives 85 values.
std::vector<double> Range(double start, double end, double step) {
    std::vector<double> values;
    for (double w = start; w <= end + 1e-9; w += step) values.push_back(w);
    return values;
}

TEST(GridSelection, PicksThePointsOfAFinerGridAndDivides) {
    const FileInfo info = InfoWith(Range(360, 780, 5));
    const GridSelection selection(info, kReflectanceGrid, "a reflectance spectrum");
    ASSERT_EQ(selection.Points(), 36u);
    Sample sample;
    sample.values = info.wavelengths;  // each value is its wavelength
    std::vector<float> values(36);
    selection.Pick(sample, 10.0, values.data());
    // 380 nm is the fifth value of the file, and 380 / 10 gives 38; counting from the file's first
    // value would give 36.
    EXPECT_EQ(values[0], 38.0f);
    EXPECT_EQ(values[35], 73.0f);
    // Wavelengths written with decimals still match.
    const GridSelection decimals(InfoWith({380.004, 389.996, 400.0}), Grid{380, 400, 10}, "x");
    EXPECT_EQ(decimals.Points(), 3u);
}

TEST(GridSelection, NamesWhatTheFileCoversWhenAPointIsMissing) {
    struct Case {
        std::vector<double> wavelengths;
        std::vector<std::string> mentions;
    };
    // In the 20 nm case every second grid point is absent, and the message lists six of them
    // before the dots. The case after it has both ends of the grid, so only its steps, 5 and then
    // 345 nm, rule it out.
    const std::vector<Case> cases = {
        {Range(400, 700, 10), {"grid.cgats: the spectra cover 400 to 700 nm in 10 nm steps (31 values); "
                               "a reflectance spectrum needs 380 to 730 nm in 10 nm steps"}},
        {Range(380, 740, 20), {"20 nm steps (19 values)", "and there is no value at 390, 410, 430, 450, 470, 490, ..."}},
        {{380, 385, 730}, {"380 to 730 nm at uneven steps (3 values)"}},
        {{550}, {"550 nm only"}},
    };
    for (const Case& c : cases) {
        const ReadError error =
            ErrorOf([&] { GridSelection(InfoWith(c.wavelengths), kReflectanceGrid, "a reflectance spectrum"); });
        EXPECT_EQ(error.Line(), 0u);
        EXPECT_TRUE(Mentions(error.what(), c.mentions));
    }
}

TEST(GridSelection, RefusesValuesBeyondSinglePrecision) {
    const FileInfo info = InfoWith({380});
    const GridSelection selection(info, Grid{380, 380, 10}, "x");
    Sample sample;
    sample.id = "big";
    sample.line = 7;
    sample.values = {1e30};
    float value = 0.0f;
    selection.Pick(sample, 1e4, &value);
    EXPECT_EQ(value, 1e26f);
    // The limit applies to the quotient: 1e30 / 1e4 is 1e26 and fits, while 1e30 / 1e-9 is 1e39,
    // above the largest float of about 3.4e38. The message still gives the undivided value.
    const ReadError error = ErrorOf([&] { selection.Pick(sample, 1e-9, &value); });
    EXPECT_EQ(std::string(error.what()), "grid.cgats: line 7, sample 'big': the value 1e+30 at 380 nm is beyond single precision");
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
    // Only 500 nm gets -1, and it comes back at index (500 - 300) / 5 = 40.
    for (int w = 300; w <= 780; w += 5) negative += std::to_string(w) + "," + (w == 500 ? "-1" : "0") + "\n";
    const testing::TemporaryDirectory directory;
    const std::vector<float> power = ReadUserIlluminant(directory.Write("illuminant", negative));
    ASSERT_EQ(power.size(), 97u);
    EXPECT_EQ(power[40], -1.0f);
    EXPECT_EQ(power[41], 0.0f);
}

TEST(UserIlluminant, RefusesFilesThatHoldNoOneDistribution) {
    // This file covers the right grid, so only its second column can get it refused; the next has
    // one column but starts at 380 nm.
    std::string pair = "nm,A,B\n";
    for (int w = 300; w <= 780; w += 5) pair += std::to_string(w) + ",1,2\n";
    std::string short_ = "nm,U\n";
    for (int w = 380; w <= 780; w += 5) short_ += std::to_string(w) + ",1\n";
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {pair, {"must hold exactly one distribution, it holds 2"}},
        {short_, {"380 to 780 nm", "a user illuminant needs 300 to 780 nm in 5 nm steps"}},
    };
    const testing::TemporaryDirectory directory;
    for (const auto& [text, mentions] : cases) {
        const std::string name = directory.Write("illuminant", text);
        const ReadError error = ErrorOf([&] { ReadUserIlluminant(name); });
        EXPECT_TRUE(Mentions(error.what(), mentions));
    }
}

}  // namespace
}  // namespace spektrel::readers
