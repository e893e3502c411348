/*
 * Tests the fluorescence model from excitation light to blended radiance factors.
 * FluorescenceFromGrid and FluorescenceFromIlluminant weight the light with the bispectral table
 * and divide by the light at the emission wavelength. FluorescenceWeights then finds how far a
 * target lies between two fluorescence conditions, and BlendRadianceFactors mixes two measured
 * factors with such weights. Three samplings meet here: the grid in 10 nm steps from 360 nm, the
 * illuminant in 5 nm steps from 300 nm, and the spectrum in 10 nm steps from 380 nm.
 */
#include "fluorescence/fluorescence_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "bispectral_table.h"

namespace spektrel {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr int kFirstEmittingPoint = 1;  // 370 nm
constexpr int kLastEmittingPoint = 25;  // 610 nm

// Ten times the sum of one emission row over the given excitation columns.
double TenTimesRowSum(int row, int firstColumn) {
    // Summed in double as an independent reference. The factor ten is the 10 nm excitation step
    // applied to entries given per nm.
    double sum = 0.0;
    for (int j = firstColumn; j < kBispectralExcitationColumns; ++j) sum += bispectralTable[row][j];
    return 10.0 * sum;
}

// A step of 0 gives a constant grid.
void FillGrid(float* values, float first, float step) {
    for (int k = 0; k < kGridPoints; ++k) values[k] = first + step * static_cast<float>(k);
}

IlluminantSpd ConstantIlluminant(float power) {
    IlluminantSpd illuminant{};
    for (float& value : illuminant.power) value = power;
    return illuminant;
}

// A smooth illumination and a smooth 5 nm illuminant with no symmetry to hide
// a wrong index.
struct Illuminations {
    // All values are positive, so the division by the light at the emission wavelength stays
    // finite.
    float grid[kGridPoints];
    IlluminantSpd tabulated{};
    Illuminations() {
        for (int k = 0; k < kGridPoints; ++k) grid[k] = 20.0f + 3.0f * k + 0.05f * k * k;
        for (int s = 0; s < SPEKTREL_ILLUMINANT_SAMPLES; ++s) tabulated.power[s] = 5.0f + 1.7f * s;
    }
};

TEST(FluorescenceModelTest, EmitsOnlyFrom370To610NmLimitsIncluded) {
    Illuminations light;
    float fromGrid[kGridPoints];
    float fromIlluminant[kGridPoints];
    // NaN fails both the zero and the greater-than-zero check, so a point the functions forget to
    // write is noticed. Points outside the range must be set to 0, not skipped.
    for (int k = 0; k < kGridPoints; ++k) fromGrid[k] = fromIlluminant[k] = kNaN;
    ASSERT_EQ(FluorescenceFromGrid(fromGrid, light.grid), 1);
    ASSERT_EQ(FluorescenceFromIlluminant(fromIlluminant, light.tabulated), 1);
    for (int k = 0; k < kGridPoints; ++k) {
        if (k < kFirstEmittingPoint || k > kLastEmittingPoint) {
            EXPECT_EQ(fromGrid[k], 0.0f) << k;
            EXPECT_EQ(fromIlluminant[k], 0.0f) << k;
        } else {
            EXPECT_GT(fromGrid[k], 0.0f) << k;
            EXPECT_GT(fromIlluminant[k], 0.0f) << k;
        }
    }
}

TEST(FluorescenceModelTest, ConstantIlluminationGivesTenTimesTheRowSum) {
    float illumination[kGridPoints];
    FillGrid(illumination, 2.5f, 0.0f);
    float fromGrid[kGridPoints];
    float fromIlluminant[kGridPoints];
    FluorescenceFromGrid(fromGrid, illumination);
    FluorescenceFromIlluminant(fromIlluminant, ConstantIlluminant(80.0f));
    for (int k = kFirstEmittingPoint; k <= kLastEmittingPoint; ++k) {
        const int row = k - kFirstEmittingPoint;
        // The grid starts at 360 nm, the sixth excitation column.
        const double gridExpected = TenTimesRowSum(row, 6);
        // The constant power cancels, leaving the row sum: for 370 nm it is 602.34e-6, so the
        // result is about 0.00602. The grid lacks 300 to 350 nm and therefore gives less.
        const double tableExpected = TenTimesRowSum(row, 0);
        EXPECT_NEAR(fromGrid[k], gridExpected, gridExpected * 1e-6) << k;
        EXPECT_NEAR(fromIlluminant[k], tableExpected, tableExpected * 1e-6) << k;
    }
}

// Light above 450 nm excites nothing, the 5 nm samples between the 10 nm ones
// are never read, and the result is relative to the light at the emission
// wavelength itself.
TEST(FluorescenceModelTest, ReadsExcitationUpTo450NmAndDividesByTheEmissionPower) {
    float unit[kGridPoints];
    float stepped[kGridPoints];
    for (int k = 0; k < kGridPoints; ++k) {
        unit[k] = 1.0f;
        // The light rises only beyond the excitation range, so the weighted sums stay equal and
        // only the divisor changes.
        stepped[k] = k <= 9 ? 1.0f : 4.0f;  // 450 nm is point 9
    }
    IlluminantSpd unitIlluminant = ConstantIlluminant(1.0f);
    IlluminantSpd steppedIlluminant{};
    for (int s = 0; s < SPEKTREL_ILLUMINANT_SAMPLES; ++s) {
        // Odd samples are the 5 nm in-between wavelengths, and 1000 there would spoil any sum that
        // read them. Sample 30 is 300 + 5 x 30 = 450 nm.
        steppedIlluminant.power[s] = s % 2 == 1 ? 1000.0f : (s <= 30 ? 1.0f : 4.0f);
    }
    float gridUnit[kGridPoints], gridStepped[kGridPoints];
    float tableUnit[kGridPoints], tableStepped[kGridPoints];
    FluorescenceFromGrid(gridUnit, unit);
    FluorescenceFromGrid(gridStepped, stepped);
    FluorescenceFromIlluminant(tableUnit, unitIlluminant);
    FluorescenceFromIlluminant(tableStepped, steppedIlluminant);
    for (int k = 0; k < kGridPoints; ++k) {
        const float divisor = k <= 9 ? 1.0f : 4.0f;
        // Dividing by 4 is exact in binary, so equality can be demanded. At 460 nm, point 10, the
        // result is a quarter of the one under unit light.
        EXPECT_EQ(gridStepped[k], gridUnit[k] / divisor) << k;
        EXPECT_EQ(tableStepped[k], tableUnit[k] / divisor) << k;
    }
}

TEST(FluorescenceModelTest, ScalingTheIlluminationChangesNothing) {
    Illuminations light;
    Illuminations scaled;
    // 3.7 is not a power of two, so the scaled values round differently and the results agree only
    // closely.
    for (float& value : scaled.grid) value *= 3.7f;
    for (float& value : scaled.tabulated.power) value *= 3.7f;
    float grid[kGridPoints], gridScaled[kGridPoints];
    float table[kGridPoints], tableScaled[kGridPoints];
    FluorescenceFromGrid(grid, light.grid);
    FluorescenceFromGrid(gridScaled, scaled.grid);
    FluorescenceFromIlluminant(table, light.tabulated);
    FluorescenceFromIlluminant(tableScaled, scaled.tabulated);
    for (int k = 0; k < kGridPoints; ++k) {
        // Outside the emission range the tolerance is 0, so both results must be exactly 0.
        EXPECT_NEAR(gridScaled[k], grid[k], grid[k] * 1e-6f) << k;
        EXPECT_NEAR(tableScaled[k], table[k], table[k] * 1e-6f) << k;
    }
}

// Bit-reproducible results depend on the exact order: each term is
// (entry x 10) x light, summed upwards in wavelength from zero, in single
// precision.
TEST(FluorescenceModelTest, FollowsTheSinglePrecisionOrderOfOperations) {
    Illuminations light;
    float grid[kGridPoints], table[kGridPoints];
    FluorescenceFromGrid(grid, light.grid);
    FluorescenceFromIlluminant(table, light.tabulated);
    for (int k = kFirstEmittingPoint; k <= kLastEmittingPoint; ++k) {
        const float* row = bispectralTable[k - kFirstEmittingPoint];
        float gridSum = 0.0f;
        // Grid point m, at 360 + 10m nm, belongs to table column m + 6. Multiplying by 10 after
        // the light, or summing in double, could change the last bit.
        for (int m = 0; m <= 9; ++m) gridSum += (row[m + 6] * 10.0f) * light.grid[m];
        float tableSum = 0.0f;
        for (int j = 0; j < 16; ++j) tableSum += (row[j] * 10.0f) * light.tabulated.power[2 * j];
        EXPECT_EQ(grid[k], gridSum / light.grid[k]) << k;
        // Sample 2k + 12 is the emission wavelength: for k = 1 it is sample 14, 300 + 70 = 370 nm.
        EXPECT_EQ(table[k], tableSum / light.tabulated.power[2 * k + 12]) << k;
    }
}

TEST(FluorescenceModelTest, MissingIlluminationFailsWithoutWriting) {
    float fluorescence[kGridPoints];
    // Distinct values per point reveal any write, including zeros set before the null check.
    FillGrid(fluorescence, 7.0f, 1.0f);
    float before[kGridPoints];
    std::memcpy(before, fluorescence, sizeof fluorescence);
    EXPECT_EQ(FluorescenceFromGrid(fluorescence, nullptr), 0);
    EXPECT_EQ(std::memcmp(before, fluorescence, sizeof fluorescence), 0);
}

// A dark emission wavelength is not trapped: the ratio becomes infinite, or
// not a number when no light excites the reference at all.
TEST(FluorescenceModelTest, ZeroLightAtTheEmissionWavelengthIsNotTrapped) {
    float illumination[kGridPoints];
    FillGrid(illumination, 1.0f, 0.0f);
    illumination[5] = 0.0f;  // 410 nm
    float grid[kGridPoints];
    EXPECT_EQ(FluorescenceFromGrid(grid, illumination), 1);
    // The dark point also drops out of the excitation sum, but the other wavelengths keep that sum
    // positive, so the result is a positive number over zero.
    EXPECT_EQ(grid[5], kInfinity);
    EXPECT_TRUE(std::isfinite(grid[4]));

    float table[kGridPoints];
    EXPECT_EQ(FluorescenceFromIlluminant(table, ConstantIlluminant(0.0f)), 1);
    for (int k = 0; k < kGridPoints; ++k) {
        if (k < kFirstEmittingPoint || k > kLastEmittingPoint) {
            EXPECT_EQ(table[k], 0.0f) << k;
        } else {
            // With no light at all both sum and divisor are 0, which gives NaN. The points outside
            // the range are never divided and stay 0.
            EXPECT_TRUE(std::isnan(table[k])) << k;
        }
    }
}

TEST(FluorescenceModelTest, WeightsPerWavelength) {
    struct Case {
        const char* what;
        int point;
        float target, fluorescence2, fluorescence1;
        float weight;
    } cases[] = {
        {"390 nm takes condition 2", 3, 0.9f, 0.5f, 0.1f, 1.0f},
        {"620 nm is the mean", 26, 0.9f, 0.5f, 0.1f, 0.5f},
        {"400 nm uses the ratio", 4, 0.3f, 0.5f, 0.1f, (0.3f - 0.1f) / (0.5f - 0.1f)},
        {"610 nm uses the ratio", 25, 0.3f, 0.5f, 0.1f, (0.3f - 0.1f) / (0.5f - 0.1f)},
        {"target at condition 1", 10, 0.1f, 0.5f, 0.1f, 0.0f},
        {"target at condition 2", 10, 0.5f, 0.5f, 0.1f, 1.0f},
        {"beyond condition 2 extrapolates", 10, 0.9f, 0.5f, 0.1f, 2.0f},
        {"below condition 1 extrapolates", 10, -0.3f, 0.5f, 0.1f, -1.0f},
        {"indistinguishable conditions", 10, 0.9f, 5e-8f, 0.0f, 0.5f},
        {"indistinguishable, reversed", 10, 0.9f, 0.0f, 5e-8f, 0.5f},
        {"just distinguishable", 10, 2e-7f, 1e-7f, 0.0f, 2.0f},
    };
    for (const Case& c : cases) {
        float target[kGridPoints], fluorescence2[kGridPoints], fluorescence1[kGridPoints];
        // The neutral background gives a ratio of 0.2 / 0.4 = 0.5; only the point under test is
        // changed and checked.
        FillGrid(target, 0.2f, 0.0f);
        FillGrid(fluorescence2, 0.4f, 0.0f);
        FillGrid(fluorescence1, 0.0f, 0.0f);
        target[c.point] = c.target;
        fluorescence2[c.point] = c.fluorescence2;
        fluorescence1[c.point] = c.fluorescence1;
        float blendWeight[kGridPoints];
        ASSERT_EQ(FluorescenceWeights(blendWeight, target, fluorescence2, fluorescence1), 1);
        EXPECT_FLOAT_EQ(blendWeight[c.point], c.weight) << c.what;
    }
}

TEST(FluorescenceModelTest, BlendPerWavelength) {
    struct Case {
        const char* what;
        int band;
        float weight;
        float result;  // with factor 2 = 0.8 and factor 1 = 0.2
    } cases[] = {
        {"380 nm takes factor 2", 0, 0.0f, 0.8f},
        {"390 nm takes factor 2 whatever the weight", 1, -3.0f, 0.8f},
        {"620 nm is the mean whatever the weight", 24, 1.0f, (0.8f + 0.2f) * 0.5f},
        {"730 nm is the mean", 35, 0.0f, (0.8f + 0.2f) * 0.5f},
        {"weight 0 takes factor 1", 2, 0.0f, 0.2f},
        {"weight 1 takes factor 2", 23, 1.0f, 0.8f},
        // Written as (1 - g) x factor 1 + g x factor 2, which rounds apart
        // from factor 1 + g x (factor 2 - factor 1) for these weights.
        {"400 nm mixes", 2, 0.37f, (1.0f - 0.37f) * 0.2f + 0.37f * 0.8f},
        {"610 nm extrapolates", 23, -0.4f, (1.0f - -0.4f) * 0.2f + -0.4f * 0.8f},
    };
    for (const Case& c : cases) {
        float factor2[kSpectrumBands], factor1[kSpectrumBands], blendWeight[kSpectrumBands];
        for (int i = 0; i < kSpectrumBands; ++i) {
            factor2[i] = 0.8f;
            factor1[i] = 0.2f;
            blendWeight[i] = 0.5f;
        }
        blendWeight[c.band] = c.weight;
        float result[kSpectrumBands];
        ASSERT_EQ(BlendRadianceFactors(result, factor2, factor1, blendWeight), 1);
        // Exact comparison pins the form of the expression as well as its value, so a rearranged
        // formula can fail by the last bit.
        EXPECT_EQ(result[c.band], c.result) << c.what;
    }
}

}  // namespace
}  // namespace spektrel
