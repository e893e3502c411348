/*
 * Holds the conversions from XYZ to Lab, Yxy and Hunter Lab, and from Lab to LCh, to formulas
 * worked out beside the checks. A conversion returns 1 when it has a result and 0 when it refuses,
 * and the tests fix which inputs fall on which side. A null pointer is refused, for example, while
 * an all-zero white point still gives a Lab result. Where a test asks for exact equality, the
 * constants and the order of the arithmetic are part of what it checks.
 */
#include "colorimetry/color_spaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace spektrel {
namespace {

const double kD65White2[3] = {95.047, 100.0, 108.883};
const double kCWhite2[3] = {98.074, 100.0, 118.232};

TEST(XyzToLab, WhitePointIsPerfectWhite) {
    double lab[3];
    ASSERT_EQ(XyzToLab(kD65White2[0], kD65White2[1], kD65White2[2], kD65White2, lab), 1);
    EXPECT_NEAR(lab[0], 100.0, 1e-12);
    EXPECT_NEAR(lab[1], 0.0, 1e-12);
    EXPECT_NEAR(lab[2], 0.0, 1e-12);
}

TEST(XyzToLab, KnownColourAgainstCie15Formula) {
    // A mid grey-green under D65: the cube-root branch on all three channels.
    double lab[3];
    ASSERT_EQ(XyzToLab(20.0, 25.0, 30.0, kD65White2, lab), 1);
    // The ratios are about 0.210, 0.25 and 0.276, far above the 0.008856 limit. The tolerance
    // leaves room for the last-digit difference between cbrt and a pow with a rounded exponent.
    const double fX = std::cbrt(20.0 / 95.047);
    const double fY = std::cbrt(25.0 / 100.0);
    const double fZ = std::cbrt(30.0 / 108.883);
    EXPECT_NEAR(lab[0], 116.0 * fY - 16.0, 1e-10);
    EXPECT_NEAR(lab[1], 500.0 * (fX - fY), 1e-10);
    EXPECT_NEAR(lab[2], 200.0 * (fY - fZ), 1e-10);
}

TEST(XyzToLab, LinearBranchUpToAndIncludingTheLimit) {
    // With a white of 1 the ratio to white is the input itself, so no division can push a value
    // across the limit.
    const double unitWhite[3] = {1.0, 1.0, 1.0};
    double lab[3];
    // Exactly at the limit the linear branch applies, with 903.29 (not 903.292).
    ASSERT_EQ(XyzToLab(0.008856, 0.008856, 0.008856, unitWhite, lab), 1);
    // The exact comparison tells the constants apart: 903.29 * 0.008856 is about 7.999536, while
    // 903.292 would give about 7.999554.
    EXPECT_EQ(lab[0], 903.29 * 0.008856);
    EXPECT_EQ(lab[1], 0.0);
    EXPECT_EQ(lab[2], 0.0);

    // The next double above the limit must already take the power branch, which fixes the
    // comparison as "up to and including".
    const double above = std::nextafter(0.008856, 1.0);
    ASSERT_EQ(XyzToLab(above, above, above, unitWhite, lab), 1);
    EXPECT_EQ(lab[0], 116.0 * std::pow(above, 0.3333333333333333) - 16.0);

    // The linear f enters a* and b*: a small X against a bright Y.
    ASSERT_EQ(XyzToLab(0.004, 0.5, 0.5, unitWhite, lab), 1);
    // Here f(X) is (3.613168 + 16) / 116, about 0.16908, and f(Y) is about 0.79370, so a* is near
    // -312.3. Regrouping the expression could change the last bit and fail the equality.
    const double linearX = (0.004 * 7.787 * 116.0 + 16.0) / 116.0;
    EXPECT_EQ(lab[1], 500.0 * (linearX - std::pow(0.5, 0.3333333333333333)));
}

TEST(XyzToLab, NegativeTristimulusCountsAsZero) {
    double negative[3];
    double zero[3];
    ASSERT_EQ(XyzToLab(-5.0, -1e-30, -3.0, kD65White2, negative), 1);
    ASSERT_EQ(XyzToLab(0.0, 0.0, 0.0, kD65White2, zero), 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(negative[i], zero[i]);
    // At zero all three channels share the same linear offset 16/116, so the differences behind a*
    // and b* cancel exactly.
    EXPECT_EQ(zero[0], 0.0);
    EXPECT_EQ(zero[1], 0.0);
    EXPECT_EQ(zero[2], 0.0);
}

TEST(XyzToLab, ZeroWhitePointGivesBlack) {
    const double zeroWhite[3] = {0.0, 0.0, 0.0};
    double lab[3];
    // An unusable white is not an error for Lab: the call still returns 1 and yields black. The
    // Hunter conversion refuses such a white with 0.
    ASSERT_EQ(XyzToLab(50.0, 60.0, 70.0, zeroWhite, lab), 1);
    EXPECT_EQ(lab[0], 0.0);
    EXPECT_EQ(lab[1], 0.0);
    EXPECT_EQ(lab[2], 0.0);
}

TEST(XyzToLab, MissingPointersGiveNoResult) {
    double lab[3];
    EXPECT_EQ(XyzToLab(1.0, 1.0, 1.0, kD65White2, nullptr), 0);
    EXPECT_EQ(XyzToLab(1.0, 1.0, 1.0, nullptr, lab), 0);
}

// Lab input followed by the expected LCh output, with the hue in degrees.
struct LchCase {
    double L, a, b;
    double lightness, chroma, hue;
};

class LabToLchCases : public ::testing::TestWithParam<LchCase> {};

TEST_P(LabToLchCases, MatchesCie15) {
    const LchCase& c = GetParam();
    double lch[3];
    ASSERT_EQ(LabToLch(c.L, c.a, c.b, lch), 1);
    EXPECT_NEAR(lch[0], c.lightness, 1e-12);
    EXPECT_NEAR(lch[1], c.chroma, 1e-9);
    EXPECT_NEAR(lch[2], c.hue, 1e-9);
}

// For a = b = -10 the chroma is the root of 200 and the angle of -135 degrees is expected as 225,
// so hues count upwards from 0. With a lightness of zero or less the chroma is dropped too,
// although a = 20, b = -20 alone would give about 28.3.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabToLchCases,
    ::testing::Values(LchCase{0.0, 20.0, -20.0, 0.0, 0.0, 0.0},     // no lightness: all zero
                      LchCase{-3.0, 5.0, 5.0, 0.0, 0.0, 0.0},       // negative lightness too
                      LchCase{50.0, 0.0, 0.0, 50.0, 0.0, 0.0},      // neutral: hue 0
                      LchCase{50.0, -10.0, -10.0, 50.0, 14.142135623730951, 225.0},
                      LchCase{50.0, 10.0, 0.0, 50.0, 10.0, 0.0},
                      LchCase{50.0, 0.0, 10.0, 50.0, 10.0, 90.0},
                      LchCase{50.0, -10.0, 0.0, 50.0, 10.0, 180.0},
                      LchCase{50.0, 0.0, -10.0, 50.0, 10.0, 270.0},
                      LchCase{50.0, 1e-38, -1e-38, 50.0, 0.0, 0.0}));  // below TINY: neutral

TEST(LabToLch, HueJustBelowFullTurnRoundsToFullTurnInSinglePrecision) {
    double lch[3];
    // The angle is about 5.7e-9 degrees short of a full turn. Floats near 360 lie about 3e-5
    // apart, so narrowing gives exactly 360; code that stores the hue as float must cope with that
    // value.
    ASSERT_EQ(LabToLch(50.0, 10.0, -0.000000001, lch), 1);
    EXPECT_NEAR(lch[2], 359.9999999943, 1e-10);
    EXPECT_LT(lch[2], 360.0);
    EXPECT_EQ(static_cast<float>(lch[2]), 360.0f);
}

TEST(LabToLch, MissingOutputGivesNoResult) { EXPECT_EQ(LabToLch(50.0, 1.0, 1.0, nullptr), 0); }

TEST(XyzToYxy, ChromaticityAndLuminance) {
    double yxy[3];
    ASSERT_EQ(XyzToYxy(20.0, 30.0, 50.0, yxy), 1);
    EXPECT_EQ(yxy[0], 30.0);
    EXPECT_EQ(yxy[1], 20.0 / 100.0);
    EXPECT_EQ(yxy[2], 30.0 / 100.0);

    // A negative component counts as zero in the sum and in the result.
    ASSERT_EQ(XyzToYxy(-4.0, 30.0, 70.0, yxy), 1);
    // The sum is 0 + 30 + 70 = 100. If the -4 stayed in it, y would be 30 / 96 = 0.3125 instead of
    // 0.3.
    EXPECT_EQ(yxy[1], 0.0);
    EXPECT_EQ(yxy[2], 0.3);
}

TEST(XyzToYxy, BlackHasNoChromaticity) {
    // The sevens act as markers: a refused call must leave the output as it was.
    double yxy[3] = {7.0, 7.0, 7.0};
    EXPECT_EQ(XyzToYxy(0.0, 0.0, 0.0, yxy), 0);
    EXPECT_EQ(XyzToYxy(-1.0, -2.0, -3.0, yxy), 0);
    // A sum of 3e-38 is positive but still counts as black, so the refusal covers more than an
    // exact zero.
    EXPECT_EQ(XyzToYxy(1e-38, 1e-38, 1e-38, yxy), 0);
    EXPECT_EQ(yxy[0], 7.0);
    EXPECT_EQ(XyzToYxy(1.0, 1.0, 1.0, nullptr), 0);
}

TEST(XyzToHunterLab, IlluminantCTwoDegreeGivesClassicHunterFormula) {
    // With the C white point Ka and Kb are 175.03 and 70.01, so the general
    // form reduces to the classic 1958 formula within their rounding.
    const double samples[][3] = {{40.0, 35.0, 30.0}, {98.074, 100.0, 118.232}, {5.0, 3.0, 12.0},
                                 {70.0, 60.0, 20.0}};
    for (const auto& xyz : samples) {
        double hunter[3];
        ASSERT_EQ(XyzToHunterLab(xyz, kCWhite2, hunter), 1);
        const double rootY = std::sqrt(xyz[1]);
        EXPECT_NEAR(hunter[0], 10.0 * rootY, 1e-12);
        const double classicA = 17.5 * (1.02 * xyz[0] - xyz[1]) / rootY;
        const double classicB = 7.0 * (xyz[1] - 0.847 * xyz[2]) / rootY;
        // The tolerance is 0.2 % of the sum of the two terms, not of their difference, because the
        // difference nearly cancels for neutral samples. For the C white the classic a is about
        // 0.06 where the general form gives zero.
        EXPECT_NEAR(hunter[1], classicA, 0.002 * 17.5 * (xyz[0] + xyz[1]) / rootY);
        EXPECT_NEAR(hunter[2], classicB, 0.002 * 7.0 * (xyz[1] + xyz[2]) / rootY);
    }
}

TEST(XyzToHunterLab, WhitePointIsNeutralAtFullLightness) {
    double hunter[3];
    ASSERT_EQ(XyzToHunterLab(kD65White2, kD65White2, hunter), 1);
    EXPECT_EQ(hunter[0], 100.0);
    EXPECT_EQ(hunter[1], 0.0);
    EXPECT_EQ(hunter[2], 0.0);
}

TEST(XyzToHunterLab, NoResultWithoutWhiteOrLuminance) {
    const double xyz[3] = {40.0, 35.0, 30.0};
    // Each white spoils one component, the last with a negative value, so all three must be tested
    // for being positive before anything is written.
    const double whiteWithoutX[3] = {0.0, 100.0, 118.232};
    const double whiteWithoutY[3] = {98.074, 0.0, 118.232};
    const double whiteWithoutZ[3] = {98.074, 100.0, -1.0};
    const double black[3] = {0.0, 0.0, 0.0};
    const double negativeY[3] = {10.0, -1.0, 10.0};
    double hunter[3] = {7.0, 7.0, 7.0};
    EXPECT_EQ(XyzToHunterLab(xyz, whiteWithoutX, hunter), 0);
    EXPECT_EQ(XyzToHunterLab(xyz, whiteWithoutY, hunter), 0);
    EXPECT_EQ(XyzToHunterLab(xyz, whiteWithoutZ, hunter), 0);
    EXPECT_EQ(XyzToHunterLab(black, kCWhite2, hunter), 0);
    EXPECT_EQ(XyzToHunterLab(negativeY, kCWhite2, hunter), 0);
    EXPECT_EQ(hunter[0], 7.0);
    EXPECT_EQ(XyzToHunterLab(nullptr, kCWhite2, hunter), 0);
    EXPECT_EQ(XyzToHunterLab(xyz, nullptr, hunter), 0);
    EXPECT_EQ(XyzToHunterLab(xyz, kCWhite2, nullptr), 0);
}

TEST(ColourConversions, NotANumberIsPassedOn) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double lab[3];
    // The clamp of negative values must let NaN through; one built on fmax(x, 0) would turn it
    // into 0 and hide the bad input.
    ASSERT_EQ(XyzToLab(nan, 50.0, 50.0, kD65White2, lab), 1);
    EXPECT_TRUE(std::isnan(lab[1]));
    double yxy[3];
    // The sum is NaN as well, so the test for black must not refuse it.
    ASSERT_EQ(XyzToYxy(nan, 50.0, 50.0, yxy), 1);
    EXPECT_TRUE(std::isnan(yxy[1]));
}

}  // namespace
}  // namespace spektrel
