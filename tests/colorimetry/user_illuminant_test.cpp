/*
 * Checks how a user's light source, given every 5 nm from 300 nm, becomes weight tables and white
 * points for both observers. InterpolateTo1nm is tested alone, with polynomials it must reproduce
 * and with single spikes that expose its coefficients. BuildUserWeightTables is then judged by the
 * global tables it fills: against the built-in ones, against their own sums, and before and after
 * a change. Because those tables are shared by the whole program, the fixture saves and restores
 * them around each test.
 */
#include "colorimetry/user_illuminant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "builtin_tables.h"
#include "colorimetry/user_weight_tables.h"

namespace spektrel {
namespace {

// Wavelength in nm of 5 nm sample k and 1 nm sample i.
constexpr int WavelengthOf5nmSample(int k) { return 300 + 5 * k; }
// Valid from 360 nm upwards; 364 nm, for example, is index 4.
constexpr int SampleOf1nm(int wavelength) { return wavelength - 360; }

// The wavelength axes for the interpolation. Whole numbers of this size are exact in float, so
// grid points can be hit exactly.
struct Grids {
    float grid5nm[kIlluminantSampleCount];
    float grid1nm[kDistributionSampleCount];
    Grids() {
        for (int k = 0; k < kIlluminantSampleCount; ++k) {
            grid5nm[k] = static_cast<float>(WavelengthOf5nmSample(k));
        }
        for (int i = 0; i < kDistributionSampleCount; ++i) grid1nm[i] = static_cast<float>(360 + i);
    }
};

// ---------------------------------------------------------------------------
// InterpolateTo1nm

struct PolynomialCase {
    const char* name;
    double (*power)(double wavelength);
    // The last interval, 775 to 780 nm, has no point to its right, so the cubic is compared only
    // up to 774 nm; lines and the parabola are reproduced to the end.
    int lastExactWavelength;  // the quadratic end interval cannot follow a cubic
};

double RisingLine(double wavelength) { return 2.0 + 0.25 * wavelength; }
double FallingLine(double wavelength) { return 500.0 - 0.5 * wavelength; }
double Parabola(double wavelength) { return (wavelength - 500.0) * (wavelength - 500.0) / 1000.0; }
double Cubic(double wavelength) {
    // The shifted and scaled argument keeps the values between about -9.4 and 9.3 over the whole
    // grid, where a cubic of the bare wavelength would run into the hundreds of millions.
    const double x = (wavelength - 560.0) / 100.0;
    return x * x * x - 2.0 * x + 3.0;
}

TEST(InterpolateTo1nm, ReproducesPolynomialsUpToItsDegree) {
    const PolynomialCase cases[] = {
        {"rising line", RisingLine, 780},
        {"falling line", FallingLine, 780},
        {"parabola", Parabola, 780},
        {"cubic", Cubic, 774},
    };
    const Grids grids;
    for (const PolynomialCase& polynomial : cases) {
        SCOPED_TRACE(polynomial.name);
        float power5nm[kIlluminantSampleCount];
        float scale = 0.0f;
        for (int k = 0; k < kIlluminantSampleCount; ++k) {
            power5nm[k] = static_cast<float>(polynomial.power(WavelengthOf5nmSample(k)));
            // The largest magnitude sets the tolerance. A tolerance relative to each value would
            // fail where a polynomial passes through zero.
            scale = std::fmax(scale, std::fabs(power5nm[k]));
        }
        float power1nm[kDistributionSampleCount];
        ASSERT_EQ(1, InterpolateTo1nm(grids.grid5nm, power5nm, grids.grid1nm, power1nm));
        // A few single-precision roundings of values of the record's size.
        const double tolerance = 4.0 * std::numeric_limits<float>::epsilon() * scale;
        for (int wavelength = 360; wavelength <= polynomial.lastExactWavelength; ++wavelength) {
            EXPECT_NEAR(power1nm[SampleOf1nm(wavelength)], polynomial.power(wavelength), tolerance)
                << wavelength << " nm";
        }
    }
}

// The Lagrange weight that one 5 nm point receives at a 1 nm wavelength,
// as numerator and denominator products.
struct ReachedWavelength {
    int wavelength;
    // The 355 nm point at 361 nm shows the pattern: the cubic runs through 355, 360, 365 and 370
    // nm, so the numerator is 1 * -4 * -9 = 36, the denominator is -5 * -10 * -15 = -750 and the
    // weight is -0.048.
    float numerator;
    float denominator;
};

// Wavelengths not listed under a spike are expected to be exactly zero.
struct SpikeCase {
    int spikeWavelength;
    std::vector<ReachedWavelength> reached;
};

TEST(InterpolateTo1nm, EachPointReachesOnlyTheIntervalsOfItsPolynomials) {
    // Each interval uses its two ends and one point on either side. At 557 nm the points are 550,
    // 555, 560 and 565, so the 560 nm weight is 7 * 2 * -8 / -250 = 0.448. The gaps in the lists,
    // such as 555 and 565 nm, are other grid points, where the weight of this one vanishes.
    const SpikeCase cases[] = {
        // Below 355 nm no point is used for 360 ... 780 nm.
        {300, {}},
        {350, {}},
        // 355 nm is the first point of the cubics for 360 ... 364 nm and is
        // a root of the polynomial at 360 nm itself.
        {355, {{361, 36, -750}, {362, 48, -750}, {363, 42, -750}, {364, 24, -750}}},
        // An interior point belongs to the cubics of the four intervals around it.
        {560,
         {{551, -24, 750}, {552, -42, 750}, {553, -48, 750}, {554, -36, 750},
          {556, -54, -250}, {557, -112, -250}, {558, -168, -250}, {559, -216, -250},
          {560, 250, 250}, {561, 216, 250}, {562, 168, 250}, {563, 112, 250}, {564, 54, 250},
          {566, 36, -750}, {567, 48, -750}, {568, 42, -750}, {569, 24, -750}}},
        // Cubic through 765 ... 780 nm, then the quadratic through 770, 775, 780 nm.
        {780,
         {{771, -24, 750}, {772, -42, 750}, {773, -48, 750}, {774, -36, 750},
          {776, 6, 50}, {777, 14, 50}, {778, 24, 50}, {779, 36, 50}, {780, 50, 50}}},
    };
    const Grids grids;
    for (const SpikeCase& spike : cases) {
        SCOPED_TRACE(spike.spikeWavelength);
        float power5nm[kIlluminantSampleCount] = {};
        // A record that is 1 at one point and 0 elsewhere returns that point's weight unchanged.
        // The 560 nm point has index (560 - 300) / 5 = 52.
        power5nm[(spike.spikeWavelength - 300) / 5] = 1.0f;
        float power1nm[kDistributionSampleCount];
        ASSERT_EQ(1, InterpolateTo1nm(grids.grid5nm, power5nm, grids.grid1nm, power1nm));
        float expected[kDistributionSampleCount] = {};
        for (const ReachedWavelength& reached : spike.reached) {
            expected[SampleOf1nm(reached.wavelength)] = reached.numerator / reached.denominator;
        }
        for (int i = 0; i < kDistributionSampleCount; ++i) {
            // The products are small whole numbers and exact in float, so a single division gives
            // one correctly rounded answer and equality can be exact.
            EXPECT_EQ(expected[i], power1nm[i]) << 360 + i << " nm";
        }
    }
}

TEST(InterpolateTo1nm, FailsForMissingArraysAndUnbracketedWavelengths) {
    Grids grids;
    const float power5nm[kIlluminantSampleCount] = {};
    float power1nm[kDistributionSampleCount];
    EXPECT_EQ(0, InterpolateTo1nm(nullptr, power5nm, grids.grid1nm, power1nm));
    EXPECT_EQ(0, InterpolateTo1nm(grids.grid5nm, nullptr, grids.grid1nm, power1nm));
    EXPECT_EQ(0, InterpolateTo1nm(grids.grid5nm, power5nm, nullptr, power1nm));
    EXPECT_EQ(0, InterpolateTo1nm(grids.grid5nm, power5nm, grids.grid1nm, nullptr));
    // NaN compares false with every grid point, so no interval can hold it and the whole call must
    // fail, although the other wavelengths are valid.
    grids.grid1nm[200] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(0, InterpolateTo1nm(grids.grid5nm, power5nm, grids.grid1nm, power1nm));
}

// ---------------------------------------------------------------------------
// BuildUserWeightTables

// Keeps illuminant 14 as the other tests of this program expect to find it.
class BuildUserWeightTablesTest : public ::testing::Test {
protected:
    // The grids and the 1 nm distribution are saved along with the record and the tables, so a
    // test may change any of them. The sizes are taken from the globals, and the private members
    // must keep the same dimensions.
    void SetUp() override {
        savedRecord_ = illuminantTable[SPEKTREL_ILLUMINANT_USER];
        std::memcpy(savedWeights_, userWeights, sizeof userWeights);
        std::memcpy(savedWhitePoints_, userWhitePoints, sizeof userWhitePoints);
        std::memcpy(savedGrid5nm_, illuminantWavelengths5nm, sizeof illuminantWavelengths5nm);
        std::memcpy(savedGrid1nm_, wavelengths1nm, sizeof wavelengths1nm);
        std::memcpy(savedDistribution_, userDistribution1nm, sizeof userDistribution1nm);
    }
    void TearDown() override {
        illuminantTable[SPEKTREL_ILLUMINANT_USER] = savedRecord_;
        std::memcpy(userWeights, savedWeights_, sizeof userWeights);
        std::memcpy(userWhitePoints, savedWhitePoints_, sizeof userWhitePoints);
        std::memcpy(illuminantWavelengths5nm, savedGrid5nm_, sizeof illuminantWavelengths5nm);
        std::memcpy(wavelengths1nm, savedGrid1nm_, sizeof wavelengths1nm);
        std::memcpy(userDistribution1nm, savedDistribution_, sizeof userDistribution1nm);
    }

    // A built-in record offered as the user illuminant.
    static IlluminantSpd AsUserRecord(int tableIndex) {
        // Works on a copy, so the built-in record stays intact. The id has to be changed because
        // the builder refuses every id but 14.
        IlluminantSpd record = illuminantTable[tableIndex];
        record.id = SPEKTREL_ILLUMINANT_USER;
        return record;
    }

    static bool TablesEqual(const double (&weights)[2][kWeightCount],
                            const double (&whitePoints)[2][3]) {
        // Compares bytes, which is stricter than ==: a negative zero differs from a positive one,
        // and a difference in the last bit counts.
        return std::memcmp(weights, userWeights, sizeof userWeights) == 0 &&
               std::memcmp(whitePoints, userWhitePoints, sizeof userWhitePoints) == 0;
    }

private:
    IlluminantSpd savedRecord_;
    double savedWeights_[2][kWeightCount];
    double savedWhitePoints_[2][3];
    float savedGrid5nm_[kIlluminantSampleCount];
    float savedGrid1nm_[kDistributionSampleCount];
    float savedDistribution_[kDistributionSampleCount];
};

// Copies of the current user tables, for before/after comparisons.
struct TableSnapshot {
    double weights[2][kWeightCount];
    double whitePoints[2][3];
    float distribution[kDistributionSampleCount];
    // The copy is made at construction, so the place of the declaration decides which state is
    // kept. It has to follow the build it records and precede the next one.
    TableSnapshot() {
        std::memcpy(weights, userWeights, sizeof weights);
        std::memcpy(whitePoints, userWhitePoints, sizeof whitePoints);
        std::memcpy(distribution, userDistribution1nm, sizeof distribution);
    }
};

TEST_F(BuildUserWeightTablesTest, IlluminantAGivesTheBuiltInATables) {
    const IlluminantSpd record = AsUserRecord(SPEKTREL_ILLUMINANT_A);
    ASSERT_EQ(1, BuildUserWeightTables(&record));
    for (int observer = 0; observer < 2; ++observer) {
        SCOPED_TRACE(observer == 0 ? "2 degree" : "10 degree");
        for (int w = 0; w < kWeightCount; ++w) {
            // The built-in weights have three decimals, so up to 0.0005 of the allowed 0.001 is
            // their rounding alone.
            EXPECT_NEAR(builtInWeights[SPEKTREL_ILLUMINANT_A][observer][w], userWeights[observer][w], 0.001)
                << "weight " << w;
        }
    }
    EXPECT_NEAR(109.850, userWhitePoints[0][0], 0.001);
    EXPECT_NEAR(100.000, userWhitePoints[0][1], 0.001);
    EXPECT_NEAR(35.585, userWhitePoints[0][2], 0.001);
    EXPECT_NEAR(111.144, userWhitePoints[1][0], 0.002);
    EXPECT_NEAR(100.000, userWhitePoints[1][1], 0.002);
    EXPECT_NEAR(35.200, userWhitePoints[1][2], 0.002);
}

TEST_F(BuildUserWeightTablesTest, WhitePointIsTheRunningSumOfTheUnroundedWeights) {
    const IlluminantSpd record = AsUserRecord(SPEKTREL_ILLUMINANT_D65);
    ASSERT_EQ(1, BuildUserWeightTables(&record));
    for (int observer = 0; observer < 2; ++observer) {
        for (int component = 0; component < 3; ++component) {
            double columnSum = 0.0;
            for (int node = 0; node < kWeightNodeCount; ++node) {
                // Added in node order from 0.0, because another order could round differently and
                // miss the exact equality below.
                columnSum += userWeights[observer][component * kWeightNodeCount + node];
            }
            EXPECT_EQ(columnSum, userWhitePoints[observer][component]);
        }
        // The kernels reaching any wavelength sum to 1, so Yn is 100 up to
        // the rounding of the single-precision kernel products.
        EXPECT_NEAR(100.0, userWhitePoints[observer][1], 1e-4);
    }
    // Unrounded: the built-in tables have three decimals, these do not.
    const double weight = userWeights[0][kWeightNodeCount + 20];
    EXPECT_NE(std::round(weight * 1000.0) / 1000.0, weight);
}

TEST_F(BuildUserWeightTablesTest, ScaleOfTheDistributionDoesNotMatter) {
    const IlluminantSpd record = AsUserRecord(SPEKTREL_ILLUMINANT_A);
    ASSERT_EQ(1, BuildUserWeightTables(&record));
    const TableSnapshot reference;
    struct ScaleCase {
        float factor;
        bool exact;  // powers of two scale every rounding exactly
    };
    // A factor of 4 changes only the exponent of each float, so all later roundings scale along
    // and the normalisation removes the factor bit for bit. A factor such as 7.5 changes the
    // digits, so those cases get a tolerance.
    const ScaleCase cases[] = {{0.25f, true}, {4.0f, true}, {7.5f, false}, {1e-3f, false},
                               {1e5f, false}};
    for (const ScaleCase& scale : cases) {
        SCOPED_TRACE(scale.factor);
        IlluminantSpd scaled = record;
        // Scales the copy; the record stays as the common starting point for all factors.
        for (float& value : scaled.power) value *= scale.factor;
        ASSERT_EQ(1, BuildUserWeightTables(&scaled));
        if (scale.exact) {
            EXPECT_TRUE(TablesEqual(reference.weights, reference.whitePoints));
            continue;
        }
        for (int observer = 0; observer < 2; ++observer) {
            for (int w = 0; w < kWeightCount; ++w) {
                EXPECT_NEAR(reference.weights[observer][w], userWeights[observer][w], 1e-5)
                    << "weight " << w;
            }
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(reference.whitePoints[observer][c], userWhitePoints[observer][c], 1e-4);
            }
        }
    }
}

TEST_F(BuildUserWeightTablesTest, OnlyValuesFrom355nmOnReachTheTables) {
    const IlluminantSpd record = AsUserRecord(SPEKTREL_ILLUMINANT_D65);
    ASSERT_EQ(1, BuildUserWeightTables(&record));
    const TableSnapshot reference;

    IlluminantSpd belowRange = record;
    const float oddValues[] = {1e6f, -3.0f, 0.0f, 123.456f, -1e4f, 7.0f,
                               0.5f, 42.0f, -0.25f, 9e3f, 1.0f};  // 300 ... 350 nm
    // Index 10 is 350 nm, the last point no cubic uses; index 11, 355 nm, is the first that
    // counts.
    for (int k = 0; k <= 10; ++k) belowRange.power[k] = oddValues[k];
    ASSERT_EQ(1, BuildUserWeightTables(&belowRange));
    EXPECT_TRUE(TablesEqual(reference.weights, reference.whitePoints));
    EXPECT_EQ(0, std::memcmp(reference.distribution, userDistribution1nm,
                             sizeof userDistribution1nm));

    IlluminantSpd changed355 = record;
    changed355.power[11] += 50.0f;
    ASSERT_EQ(1, BuildUserWeightTables(&changed355));
    for (int i = 0; i < kDistributionSampleCount; ++i) {
        // At 360 nm the 355 nm point has weight zero, and from 365 nm on the cubics no longer
        // include it. Only indices 1 to 4 may differ, and all four must.
        const bool reached = i >= SampleOf1nm(361) && i <= SampleOf1nm(364);
        EXPECT_EQ(reached, reference.distribution[i] != userDistribution1nm[i]) << 360 + i << " nm";
    }
    EXPECT_FALSE(TablesEqual(reference.weights, reference.whitePoints));
}

TEST_F(BuildUserWeightTablesTest, DistributionWithoutPositiveLuminanceGivesZeroTables) {
    // Two ways to have no positive luminance: a sum of zero and a negative sum. Neither can be
    // scaled to Y = 100, yet the call succeeds and clears the tables.
    IlluminantSpd allZero = AsUserRecord(SPEKTREL_ILLUMINANT_A);
    for (float& value : allZero.power) value = 0.0f;
    IlluminantSpd negative = AsUserRecord(SPEKTREL_ILLUMINANT_A);
    for (float& value : negative.power) value = -value;
    const IlluminantSpd* cases[] = {&allZero, &negative};
    const double zeroWeights[2][kWeightCount] = {};
    const double zeroWhitePoints[2][3] = {};
    for (const IlluminantSpd* record : cases) {
        // Tables for D65 are built first, so that the zeros must come from the call under test and
        // nothing of an earlier illuminant may stay behind.
        const IlluminantSpd start = AsUserRecord(SPEKTREL_ILLUMINANT_D65);
        ASSERT_EQ(1, BuildUserWeightTables(&start));
        ASSERT_EQ(1, BuildUserWeightTables(record));
        EXPECT_TRUE(TablesEqual(zeroWeights, zeroWhitePoints));
    }
}

TEST_F(BuildUserWeightTablesTest, RecordsOtherThanId14LeaveTheTablesAlone) {
    const IlluminantSpd start = AsUserRecord(SPEKTREL_ILLUMINANT_A);
    ASSERT_EQ(1, BuildUserWeightTables(&start));
    const TableSnapshot before;
    EXPECT_EQ(0, BuildUserWeightTables(nullptr));
    // The direct neighbours of 14, zero and the negated id are all refused, so the id must match
    // exactly.
    for (int32_t id : {13, 15, 0, -14}) {
        IlluminantSpd record = AsUserRecord(SPEKTREL_ILLUMINANT_D65);
        record.id = id;
        EXPECT_EQ(0, BuildUserWeightTables(&record)) << "id " << id;
    }
    // A refusal must come before the first write, since even one changed weight would show in the
    // byte comparison.
    EXPECT_TRUE(TablesEqual(before.weights, before.whitePoints));
}

}  // namespace
}  // namespace spektrel
