/*
 * Checks the two ways to X, Y, Z: a measured spectrum summed with a ready weight table, and a
 * light source first spread onto a 5 nm grid and then summed with the colour-matching functions.
 * Many tests switch on a single node, band or sample, so the result shows directly which
 * coefficient it met. Others compare doubles exactly, which makes the order of summation part of
 * the contract. The fixture fetches the D65 weights for the tests that need a real table.
 */
#include "colorimetry/tristimulus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "builtin_tables.h"
#include "colorimetry/weight_lookup.h"
#include "spektrel.h"

namespace spektrel {
namespace {

void Fill(float* values, int count, float value) {
    for (int i = 0; i < count; ++i) values[i] = value;
}

// A spectrum whose bands are told apart by their values: band i holds i + 1.
void NumberedSpectrum(float* spectrum) {
    // Starting at 1 rather than 0 keeps band 0 distinguishable from a node that contributes
    // nothing.
    for (int band = 0; band < SPEKTREL_SPECTRUM_BANDS; ++band) spectrum[band] = band + 1.0f;
}

class WeightedTristimulusD65 : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use both
        // pointers without checking them for null.
        ASSERT_EQ(LookupWeightTable(SPEKTREL_ILLUMINANT_D65, OBSERVER_2_DEGREE, &weights, &whitePoint), 1);
    }
    // Both ends are included. The nodes are added upwards from 0.0 because a comparison with the
    // result bit for bit needs the same roundings.
    double ColumnSum(int channel, int firstNode, int lastNode) const {
        double sum = 0.0;
        for (int node = firstNode; node <= lastNode; ++node) {
            sum += weights[channel * kWeightNodeCount + node];
        }
        return sum;
    }
    const double* weights = nullptr;
    const double* whitePoint = nullptr;
};

TEST_F(WeightedTristimulusD65, PerfectWhiteGivesTheColumnSums) {
    float spectrum[SPEKTREL_SPECTRUM_BANDS];
    Fill(spectrum, SPEKTREL_SPECTRUM_BANDS, 1.0f);
    double xyz[3];
    ASSERT_EQ(WeightedTristimulus(spectrum, weights, xyz), 1);
    const double storedWhite[3] = {95.047, 100.0, 108.883};
    for (int channel = 0; channel < 3; ++channel) {
        // Same order of summation: the same double, bit for bit.
        EXPECT_EQ(xyz[channel], ColumnSum(channel, 0, kWeightNodeCount - 1)) << channel;
        // The stored white and the sum of the rounded weights are not the same number, hence a
        // tolerance here and exact equality for the stored value.
        EXPECT_NEAR(xyz[channel], storedWhite[channel], 0.004) << channel;
        EXPECT_EQ(whitePoint[channel], storedWhite[channel]);
    }
}

TEST_F(WeightedTristimulusD65, EndBandsStandInForTheUnmeasuredNodes) {
    float spectrum[SPEKTREL_SPECTRUM_BANDS];
    // 0.5 and 0.25 are exact in binary, so taking the step away again restores the first band
    // exactly before the last one is raised.
    Fill(spectrum, SPEKTREL_SPECTRUM_BANDS, 0.5f);
    double base[3];
    ASSERT_EQ(WeightedTristimulus(spectrum, weights, base), 1);
    const float step = 0.25f;

    spectrum[0] += step;
    double raisedFirst[3];
    ASSERT_EQ(WeightedTristimulus(spectrum, weights, raisedFirst), 1);
    spectrum[0] -= step;
    spectrum[SPEKTREL_SPECTRUM_BANDS - 1] += step;
    double raisedLast[3];
    ASSERT_EQ(WeightedTristimulus(spectrum, weights, raisedLast), 1);

    for (int channel = 0; channel < 3; ++channel) {
        // Nodes 0 to 2 all read the first band, and nodes 37 to 42 all read the last. The change
        // must therefore be the step times the sum of all those weights, not of one weight.
        EXPECT_NEAR(raisedFirst[channel] - base[channel], step * ColumnSum(channel, 0, 2), 1e-12);
        EXPECT_NEAR(raisedLast[channel] - base[channel], step * ColumnSum(channel, 37, 42), 1e-12);
    }
}

TEST_F(WeightedTristimulusD65, BlackAndNegativeSumsGiveZero) {
    float spectrum[SPEKTREL_SPECTRUM_BANDS];
    double xyz[3] = {1.0, 1.0, 1.0};
    Fill(spectrum, SPEKTREL_SPECTRUM_BANDS, 0.0f);
    ASSERT_EQ(WeightedTristimulus(spectrum, weights, xyz), 1);
    EXPECT_EQ(xyz[0], 0.0);
    EXPECT_EQ(xyz[1], 0.0);
    EXPECT_EQ(xyz[2], 0.0);

    Fill(spectrum, SPEKTREL_SPECTRUM_BANDS, -0.2f);
    ASSERT_EQ(WeightedTristimulus(spectrum, weights, xyz), 1);
    EXPECT_EQ(xyz[0], 0.0);
    EXPECT_EQ(xyz[1], 0.0);
    EXPECT_EQ(xyz[2], 0.0);
    // A negative sum must become plain zero; a negative zero would pass the comparisons above.
    EXPECT_FALSE(std::signbit(xyz[0]));
}

TEST_F(WeightedTristimulusD65, NotANumberIsPassedOn) {
    float spectrum[SPEKTREL_SPECTRUM_BANDS];
    Fill(spectrum, SPEKTREL_SPECTRUM_BANDS, 0.5f);
    // Every channel sums over all bands, so one NaN band reaches all three results, and the clamp
    // at zero must not swallow it.
    spectrum[20] = std::numeric_limits<float>::quiet_NaN();
    double xyz[3];
    ASSERT_EQ(WeightedTristimulus(spectrum, weights, xyz), 1);
    EXPECT_TRUE(std::isnan(xyz[0]));
    EXPECT_TRUE(std::isnan(xyz[1]));
    EXPECT_TRUE(std::isnan(xyz[2]));
}

TEST_F(WeightedTristimulusD65, MissingArgumentsFail) {
    float spectrum[SPEKTREL_SPECTRUM_BANDS] = {};
    double xyz[3];
    EXPECT_EQ(WeightedTristimulus(nullptr, weights, xyz), 0);
    EXPECT_EQ(WeightedTristimulus(spectrum, nullptr, xyz), 0);
    EXPECT_EQ(WeightedTristimulus(spectrum, weights, nullptr), 0);
}

// Which band each of the 43 nodes reads: one unit weight at a time.
TEST(WeightedTristimulus, EachNodeReadsItsBand) {
    float spectrum[SPEKTREL_SPECTRUM_BANDS];
    NumberedSpectrum(spectrum);
    for (int node = 0; node < kWeightNodeCount; ++node) {
        // Nodes start at 360 nm and bands at 380 nm, both in steps of 10 nm. Node 5 (410 nm) thus
        // reads band 3 and gives 4, while nodes 0 to 2 give 1.
        int expectedBand = node - 2;
        if (expectedBand < 0) expectedBand = 0;
        if (expectedBand > SPEKTREL_SPECTRUM_BANDS - 1) expectedBand = SPEKTREL_SPECTRUM_BANDS - 1;
        for (int channel = 0; channel < 3; ++channel) {
            double weights[kWeightCount] = {};
            weights[channel * kWeightNodeCount + node] = 1.0;
            double xyz[3];
            ASSERT_EQ(WeightedTristimulus(spectrum, weights, xyz), 1);
            for (int other = 0; other < 3; ++other) {
                // Products of 1 with small whole numbers are exact, so no tolerance is needed, and
                // the other two channels must stay at zero.
                EXPECT_EQ(xyz[other], other == channel ? expectedBand + 1.0 : 0.0)
                    << "node " << node << " channel " << channel;
            }
        }
    }
}

TEST(WeightedTristimulus, AddsInAscendingWavelength) {
    // 1 + 2^53 rounds back to 2^53 in double: adding 360 nm (1), 370 nm
    // (2^53) and 380 nm (-2^53) in that order loses the 1, any order that
    // cancels the large terms first keeps it.
    float spectrum[SPEKTREL_SPECTRUM_BANDS] = {};
    // The first three nodes all read this band, so one value of 1 is enough to bring all three
    // weights into the sum.
    spectrum[0] = 1.0f;
    double weights[kWeightCount] = {};
    const double large = 9007199254740992.0;  // 2^53
    weights[0] = 1.0;
    weights[1] = large;
    weights[2] = -large;
    double xyz[3];
    ASSERT_EQ(WeightedTristimulus(spectrum, weights, xyz), 1);
    EXPECT_EQ(xyz[0], 0.0);
}

TEST(SourceSpectrumOnFiveNanometreGrid, HoldsBelowAndAveragesBetweenBands) {
    float spectrum[SPEKTREL_SPECTRUM_BANDS];
    NumberedSpectrum(spectrum);
    spectrum[7] = 0.1f;  // a value whose mean with its neighbours is inexact
    float samples[kSourceSampleCount];
    SourceSpectrumOnFiveNanometreGrid(spectrum, samples);
    // The grid starts at 360 nm, so samples 0 to 3 (360 to 375 nm) lie before the first band and
    // repeat it.
    for (int sample = 0; sample < 4; ++sample) EXPECT_EQ(samples[sample], spectrum[0]);
    for (int band = 0; band < SPEKTREL_SPECTRUM_BANDS; ++band) {
        // Band 7 lies at 450 nm and lands on sample 4 + 14 = 18. Sample 19 (455 nm) is the mean of
        // bands 7 and 8, (0.1 + 9) / 2 = 4.55.
        EXPECT_EQ(samples[4 + 2 * band], spectrum[band]) << band;
        // The last band has no right neighbour, and a midpoint after it would fall outside the
        // sample array.
        if (band + 1 < SPEKTREL_SPECTRUM_BANDS) {
            EXPECT_EQ(samples[5 + 2 * band], (spectrum[band] + spectrum[band + 1]) * 0.5f) << band;
        }
    }
    EXPECT_EQ(samples[kSourceSampleCount - 1], spectrum[SPEKTREL_SPECTRUM_BANDS - 1]);
}

TEST(SourceSpectrumOnFiveNanometreGrid, ConstantStaysConstant) {
    float spectrum[SPEKTREL_SPECTRUM_BANDS];
    Fill(spectrum, SPEKTREL_SPECTRUM_BANDS, 0.3f);
    float samples[kSourceSampleCount];
    SourceSpectrumOnFiveNanometreGrid(spectrum, samples);
    // Equality can be exact because doubling a float and halving it again loses nothing.
    for (float sample : samples) EXPECT_EQ(sample, 0.3f);
}

const double kPhotometricScale = 3415.0;

struct EqualEnergyCase {
    const char* name;
    const double* colorMatching;
    double X, Y, Z;
};

class SourceTristimulusEqualEnergy : public ::testing::TestWithParam<EqualEnergyCase> {};

TEST_P(SourceTristimulusEqualEnergy, PhotometricTriple) {
    const EqualEnergyCase& c = GetParam();
    float samples[kSourceSampleCount];
    // With every sample at 1 the result is the scaled sum of each colour-matching column. For the
    // 2 degree Y that sum is about 21.371, and 21.371 * 3.415 gives about 72.98.
    Fill(samples, kSourceSampleCount, 1.0f);
    double xyz[3];
    ASSERT_EQ(SourceTristimulus(samples, c.colorMatching, xyz), 1);
    EXPECT_NEAR(xyz[0], c.X, 0.001) << c.name;
    EXPECT_NEAR(xyz[1], c.Y, 0.001) << c.name;
    EXPECT_NEAR(xyz[2], c.Z, 0.001) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SourceTristimulusEqualEnergy,
    ::testing::Values(EqualEnergyCase{"2 degree", colorMatching2Degree, 72.989, 72.983, 73.008},
                      EqualEnergyCase{"10 degree", colorMatching10Degree, 79.670, 79.679, 79.687}));

TEST(SourceTristimulus, ReadsEveryFifthNanometreAndHoldsTheLastSample) {
    // One sample at a time: its contribution is the colour-matching value at
    // its wavelength, the last one also for every 5 nm from 735 to 780 nm.
    for (int sample = 0; sample < kSourceSampleCount; ++sample) {
        float samples[kSourceSampleCount] = {};
        samples[sample] = 1.0f;
        double xyz[3];
        ASSERT_EQ(SourceTristimulus(samples, colorMatching2Degree, xyz), 1);
        for (int channel = 0; channel < 3; ++channel) {
            const double* column = colorMatching2Degree + channel * kColorMatchingSampleCount;
            // The table has 1 nm steps and the samples 5 nm steps, so sample 18 (450 nm) meets
            // entry 90.
            double expected = column[5 * sample];
            if (sample == kSourceSampleCount - 1) {
                // The range 360 to 780 nm holds 85 steps of 5 nm. The steps past the last sample
                // are added in rising order, as exact equality requires.
                for (int held = kSourceSampleCount; held < 85; ++held) expected += column[5 * held];
            }
            // The float 0.001f widened to double is about 0.00100000005, not the double 0.001, so
            // replacing the constant would break the equality.
            EXPECT_EQ(xyz[channel], expected * kPhotometricScale * static_cast<double>(0.001f))
                << "sample " << sample << " channel " << channel;
        }
    }
}

TEST(SourceTristimulus, MissingArgumentsFail) {
    float samples[kSourceSampleCount] = {};
    double xyz[3];
    EXPECT_EQ(SourceTristimulus(nullptr, colorMatching2Degree, xyz), 0);
    EXPECT_EQ(SourceTristimulus(samples, nullptr, xyz), 0);
    EXPECT_EQ(SourceTristimulus(samples, colorMatching2Degree, nullptr), 0);
}

}  // namespace
}  // namespace spektrel
