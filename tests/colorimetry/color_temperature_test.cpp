/*
 * Checks the two correlated colour temperature methods, CctMethod2 and CctMethod10, which share
 * one signature and are therefore called through a function pointer in table-driven cases.
 * Expected values come from known white points, from black bodies integrated out of Planck's law,
 * and from the polynomial worked in floats. The return value and the outputs say different things:
 * 1 means the input was accepted, yet both outputs may still hold SPEKTREL_NO_VALUE when the
 * colour has no temperature.
 */
#include "colorimetry/color_temperature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

#include "builtin_tables.h"
#include "spektrel.h"

namespace spektrel {
namespace {

using CctMethod = int (*)(float, float, float, float*, float*);

// Relative spectral radiance of a black body (Planck's law, c2 = 1.4388e-2 m K).
double PlanckRadiance(double nanometres, double kelvin) {
    // The wavelength must be in metres to match c2. The constant factor of Planck's law is left
    // out because the later scaling to Y = 100 cancels it.
    const double metres = nanometres * 1e-9;
    return 1.0 / (std::pow(metres, 5.0) * (std::exp(1.4388e-2 / (metres * kelvin)) - 1.0));
}

// X, Y, Z of a black body with a 1 nm colour-matching table, 360 ... 780 nm,
// scaled to Y = 100 (the methods only see the chromaticity).
void BlackBodyTristimulus(double kelvin, const double* colorMatching, float* xyz) {
    double sums[3] = {0.0, 0.0, 0.0};
    for (int nm = 0; nm < kColorMatchingSampleCount; ++nm) {
        const double power = PlanckRadiance(360.0 + nm, kelvin);
        for (int channel = 0; channel < 3; ++channel) {
            // The table holds one whole column after another, so the Y value at 560 nm sits at 1 *
            // kColorMatchingSampleCount + 200.
            sums[channel] += power * colorMatching[channel * kColorMatchingSampleCount + nm];
        }
    }
    // A second loop is needed because every channel is divided by the finished Y sum. Only here
    // are the values narrowed to float.
    for (int channel = 0; channel < 3; ++channel) {
        xyz[channel] = static_cast<float>(100.0 * sums[channel] / sums[1]);
    }
}

// One white point with its expected temperature and distance from the locus, each with an absolute
// tolerance.
struct WhitePointCase {
    const char* name;
    CctMethod method;
    float X, Y, Z;
    float kelvin;
    float kelvinTolerance;
    float distance;
    float distanceTolerance;
};

class WhitePointTemperatures : public ::testing::TestWithParam<WhitePointCase> {};

TEST_P(WhitePointTemperatures, MatchTheIlluminant) {
    const WhitePointCase& c = GetParam();
    float temperature = 0.0f;
    float distance = 0.0f;
    EXPECT_EQ(c.method(c.X, c.Y, c.Z, &temperature, &distance), 1);
    EXPECT_NEAR(temperature, c.kelvin, c.kelvinTolerance) << c.name;
    EXPECT_NEAR(distance, c.distance, c.distanceTolerance) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WhitePointTemperatures,
    ::testing::Values(
        WhitePointCase{"A 2 degree", CctMethod2, 109.850f, 100.0f, 35.585f, 2857.0f, 1.0f, 0.0003f,
                       0.0001f},
        WhitePointCase{"D65 2 degree", CctMethod2, 95.047f, 100.0f, 108.883f, 6512.0f, 1.0f,
                       0.0032f, 0.0001f},
        // A lies in the incandescent zone of the 10 degree method, D65 in the daylight zone.
        WhitePointCase{"A 10 degree", CctMethod10, 111.144f, 100.0f, 35.200f, 2856.0f, 1.0f,
                       0.0001f, 0.0002f},
        WhitePointCase{"D65 10 degree", CctMethod10, 94.811f, 100.0f, 107.304f, 6481.0f, 1.0f,
                       0.0036f, 0.0001f}));

TEST(CctMethod2, PolynomialEvaluatedInSinglePrecision) {
    // The A white point worked step by step in floats, as the instrument does.
    const float X = 109.850f, Y = 100.0f, Z = 35.585f;
    // For A the denominator is 1716.605, so u is about 0.25597 and v about 0.34953. Measured from
    // the point (0.286, 0.245) that gives du = -0.03003 and dv = 0.10453.
    const float den = Y * 15.0f + X + Z * 3.0f;
    const float du = 4.0f * X / den - 0.286f;
    const float dv = 6.0f * Y / den - 0.245f;
    // The slope n is about -0.2873, and the nested polynomial then yields about 2856.7 K.
    const float n = du / dv;
    const float kelvin = (((129.0f * n + 613.0f) * n + 1975.0f) * n - 1376.0f) * n + 2312.0f;
    const float root = static_cast<float>(std::sqrt(static_cast<double>(dv * dv + du * du)));
    // The length from the convergence point is about 0.10876 and the locus lies at about 0.10846
    // for this temperature, which leaves a distance of about 0.0003.
    const float distance = root - (0.1091f - kelvin * 0.2227f / 1000000.0f);
    float temperature = 0.0f;
    float measuredDistance = 0.0f;
    CctMethod2(X, Y, Z, &temperature, &measuredDistance);
    // Equality is exact, so a double intermediate or a regrouped sum, here or in the method, can
    // break the test.
    EXPECT_EQ(temperature, kelvin);
    EXPECT_EQ(measuredDistance, distance);
}

// The tolerance is a fraction of the temperature: at 6500 K, 0.01 allows 65 K and 0.003 allows
// 19.5 K.
struct BlackBodyCase {
    const char* name;
    CctMethod method;
    const double* colorMatching;
    double relativeTolerance;
};

class BlackBodyTemperatures : public ::testing::TestWithParam<BlackBodyCase> {};

TEST_P(BlackBodyTemperatures, ReproduceTheRadiatorTemperature) {
    const BlackBodyCase& c = GetParam();
    // The range stays inside what both methods can answer. A 2000 K radiator already lies beyond
    // the convergence point of the 2 degree method, and 25000 K has no answer in either.
    const double temperatures[] = {2400.0, 2856.0, 3500.0, 4500.0,  5500.0,
                                   6500.0, 8000.0, 10000.0, 14000.0, 19000.0};
    for (double kelvin : temperatures) {
        float xyz[3];
        BlackBodyTristimulus(kelvin, c.colorMatching, xyz);
        float temperature = 0.0f;
        float distance = 0.0f;
        c.method(xyz[0], xyz[1], xyz[2], &temperature, &distance);
        EXPECT_NEAR(temperature, kelvin, c.relativeTolerance * kelvin) << c.name << " " << kelvin;
        // A radiator lies on the locus by definition, so its distance should vanish; 0.005 is what
        // the approximation of the locus may miss.
        EXPECT_NEAR(distance, 0.0, 0.005) << c.name << " " << kelvin;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlackBodyTemperatures,
    ::testing::Values(BlackBodyCase{"2 degree", CctMethod2, colorMatching2Degree, 0.01},
                      BlackBodyCase{"10 degree", CctMethod10, colorMatching10Degree, 0.003}));

TEST(CorrelatedColourTemperature, DistanceIsPositiveAboveTheLocus) {
    const struct {
        CctMethod method;
        const double* colorMatching;
    } methods[] = {{CctMethod2, colorMatching2Degree}, {CctMethod10, colorMatching10Degree}};
    for (const auto& m : methods) {
        float xyz[3];
        BlackBodyTristimulus(5000.0, m.colorMatching, xyz);
        float temperature = 0.0f;
        float greener = 0.0f;
        float purpler = 0.0f;
        // More Y raises v: towards green, above the locus.
        m.method(xyz[0], xyz[1] * 1.05f, xyz[2], &temperature, &greener);
        // Raising X and Z together lowers the share of Y, so v falls and the point moves below the
        // locus, towards purple.
        m.method(xyz[0] * 1.05f, xyz[1], xyz[2] * 1.05f, &temperature, &purpler);
        EXPECT_GT(greener, 0.0f);
        EXPECT_LT(purpler, 0.0f);
    }
}

// Inputs without a temperature come in two kinds: black, negative or NaN input is refused with 0,
// while a real colour too far from the locus is accepted with 1.
struct NoAnswerCase {
    const char* name;
    float X, Y, Z;
    int accepted;  // whether the method takes the input at all
};

class NoAnswer : public ::testing::TestWithParam<NoAnswerCase> {};

TEST_P(NoAnswer, BothMethodsReportNoValue) {
    const NoAnswerCase& c = GetParam();
    for (CctMethod method : {CctMethod2, CctMethod10}) {
        float temperature = 1.0f;
        float distance = 1.0f;
        // Both outputs must be set to the no-value marker even when the call returns 0, so a
        // caller who ignores the return value does not read stale numbers.
        EXPECT_EQ(method(c.X, c.Y, c.Z, &temperature, &distance), c.accepted) << c.name;
        EXPECT_EQ(temperature, SPEKTREL_NO_VALUE) << c.name;
        EXPECT_EQ(distance, SPEKTREL_NO_VALUE) << c.name;
    }
}

const float kNan = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, NoAnswer,
    ::testing::Values(NoAnswerCase{"black", 0.0f, 0.0f, 0.0f, 0},
                      NoAnswerCase{"negative X", -1.0f, 100.0f, 100.0f, 0},
                      NoAnswerCase{"negative Y", 100.0f, -0.001f, 100.0f, 0},
                      NoAnswerCase{"negative Z", 100.0f, 100.0f, -5.0f, 0},
                      NoAnswerCase{"not a number", kNan, 100.0f, 100.0f, 0},
                      // Saturated green and deep blue lie far from the locus.
                      NoAnswerCase{"green", 30.0f, 100.0f, 5.0f, 1},
                      NoAnswerCase{"blue", 20.0f, 10.0f, 120.0f, 1}));

TEST(CorrelatedColourTemperature, BlackBodyAbove20000KelvinHasNoAnswer) {
    float xyz[3];
    float temperature = 0.0f;
    float distance = 0.0f;
    BlackBodyTristimulus(25000.0, colorMatching2Degree, xyz);
    CctMethod2(xyz[0], xyz[1], xyz[2], &temperature, &distance);
    EXPECT_EQ(temperature, SPEKTREL_NO_VALUE);
    EXPECT_EQ(distance, SPEKTREL_NO_VALUE);
    BlackBodyTristimulus(25000.0, colorMatching10Degree, xyz);
    CctMethod10(xyz[0], xyz[1], xyz[2], &temperature, &distance);
    EXPECT_EQ(temperature, SPEKTREL_NO_VALUE);
    EXPECT_EQ(distance, SPEKTREL_NO_VALUE);
}

TEST(CctMethod2, NoIsotemperatureLineRightOfTheConvergencePoint) {
    // A 2000 K radiator has u above 0.286.
    float xyz[3];
    BlackBodyTristimulus(2000.0, colorMatching2Degree, xyz);
    // The same u as in the method. The assertion below makes sure the sample really is in the case
    // under test; otherwise a changed table could let the test pass for another reason.
    const float u = 4.0f * xyz[0] / (xyz[1] * 15.0f + xyz[0] + xyz[2] * 3.0f);
    ASSERT_GE(u, 0.286f);
    float temperature = 0.0f;
    float distance = 0.0f;
    // The colour itself is valid, so the call returns 1 and only the outputs say that there is no
    // temperature.
    EXPECT_EQ(CctMethod2(xyz[0], xyz[1], xyz[2], &temperature, &distance), 1);
    EXPECT_EQ(temperature, SPEKTREL_NO_VALUE);
    EXPECT_EQ(distance, SPEKTREL_NO_VALUE);
}

TEST(CorrelatedColourTemperature, MissingOutputsAreRefused) {
    float value = 0.0f;
    // One missing output is enough for a refusal, even though the other pointer could be filled.
    EXPECT_EQ(CctMethod2(95.0f, 100.0f, 108.0f, nullptr, &value), 0);
    EXPECT_EQ(CctMethod10(95.0f, 100.0f, 108.0f, &value, nullptr), 0);
}

}  // namespace
}  // namespace spektrel
