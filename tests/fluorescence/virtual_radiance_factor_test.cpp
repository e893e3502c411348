#include "fluorescence/virtual_radiance_factor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "builtin_tables.h"
#include "colorimetry/illuminant_registry.h"
#include "fluorescence/fluorescence_model.h"

namespace spektrel {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int kOffset = 2;  // grid point of the 380 nm band

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A sample measured under two different illuminations, with the registry
// loaded and the user record as the test sets it; both are put back afterwards
// because every test of this program shares them.
class VirtualRadianceFactorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedRegistry = illuminantRegistry;
        savedUserRecord = illuminantTable[SPEKTREL_ILLUMINANT_USER];
        LoadIlluminantRegistry();
        ResetMeasurement();
    }
    void TearDown() override {
        illuminantRegistry = savedRegistry;
        illuminantTable[SPEKTREL_ILLUMINANT_USER] = savedUserRecord;
    }

    void ResetMeasurement() {
        for (int k = 0; k < kGridPoints; ++k) {
            const float x = static_cast<float>(k);
            // Curved, so that the 730 nm extrapolation differs from the mean.
            input.preRadFactor1[k] = 0.30f + 0.004f * x + 0.0003f * x * x;
            input.preRadFactor2[k] = 0.37f + 0.002f * x + 0.0002f * x * x;
            input.reference1[k] = 40.0f + 2.0f * x;
            input.reference2[k] = 100.0f - 1.5f * x;
        }
        for (float& value : result) value = 12345.0f;
    }

    // Installs a user distribution straight into the record, as registration does.
    template <typename Power>
    void SetUserPower(Power power) {
        for (int s = 0; s < SPEKTREL_ILLUMINANT_SAMPLES; ++s) {
            illuminantTable[SPEKTREL_ILLUMINANT_USER].power[s] = power(s);
        }
    }
    void MakeMeasurementsIdentical() {
        std::memcpy(input.preRadFactor2, input.preRadFactor1, sizeof input.preRadFactor1);
    }
    float Mean(int band) const {
        return (input.preRadFactor2[band + kOffset] + input.preRadFactor1[band + kOffset]) * 0.5f;
    }
    void ExpectExtrapolatedAt730() const {
        EXPECT_EQ(result[35], (result[34] - result[33]) + result[34]);
    }

    IlluminantRegistry savedRegistry{};
    IlluminantSpd savedUserRecord{};
    PreRadFactorResult input{};
    float result[kSpectrumBands];
};

TEST_F(VirtualRadianceFactorTest, UnregisteredIdsFailWithoutWriting) {
    for (int32_t id : {15, 22, 24, 159, 162, 240, 241, 254, 256, -1}) {
        float before[kSpectrumBands];
        std::memcpy(before, result, sizeof result);
        EXPECT_EQ(ComputeVirtualRadianceFactor(&input, result, id), CALIB_ERR_ILLUMINANT) << id;
        EXPECT_EQ(std::memcmp(before, result, sizeof result), 0) << id;
    }
}

TEST_F(VirtualRadianceFactorTest, IdenticalMeasurementsAreReturnedAsMeasured) {
    MakeMeasurementsIdentical();
    const float* measured = input.preRadFactor1 + kOffset;
    for (int32_t id : {0, 3, 6, 13, 160, 161}) {
        ASSERT_EQ(ComputeVirtualRadianceFactor(&input, result, id), RESULT_OK) << id;
        for (int i = 0; i < 35; ++i) {
            if (i >= 2 && i <= 23) {
                // The weights are arbitrary here; only rounding separates the mix.
                EXPECT_NEAR(result[i], measured[i], 1e-5f) << id << " band " << i;
            } else {
                EXPECT_EQ(result[i], measured[i]) << id << " band " << i;
            }
        }
        EXPECT_EQ(result[35], (measured[34] - measured[33]) + measured[34]) << id;
    }
}

TEST_F(VirtualRadianceFactorTest, DifferingMeasurementsAtTheEdgesOfTheBlend) {
    for (int32_t id : {0, 3, 161}) {
        ASSERT_EQ(ComputeVirtualRadianceFactor(&input, result, id), RESULT_OK) << id;
        EXPECT_EQ(result[0], input.preRadFactor2[2]) << id;
        EXPECT_EQ(result[1], input.preRadFactor2[3]) << id;
        for (int i = 24; i <= 34; ++i) EXPECT_EQ(result[i], Mean(i)) << id << " band " << i;
        // The straight line through 710 and 720 nm, not the mean at 730 nm.
        ExpectExtrapolatedAt730();
        EXPECT_NE(result[35], Mean(35)) << id;
    }
}

TEST_F(VirtualRadianceFactorTest, UltravioletCutRepeats400NmBelowIt) {
    float plain[kSpectrumBands];
    ASSERT_EQ(ComputeVirtualRadianceFactor(&input, plain, SPEKTREL_ILLUMINANT_A_UV_CUT_RECORD), RESULT_OK);
    ASSERT_EQ(ComputeVirtualRadianceFactor(&input, result, SPEKTREL_ILLUMINANT_A_UV_CUT), RESULT_OK);
    EXPECT_EQ(result[0], result[2]);
    EXPECT_EQ(result[1], result[2]);
    // 161 has the same distribution and keeps the condition 2 values there.
    EXPECT_EQ(plain[0], input.preRadFactor2[2]);
    EXPECT_EQ(plain[1], input.preRadFactor2[3]);
    for (int i = 2; i < kSpectrumBands; ++i) EXPECT_EQ(result[i], plain[i]) << i;
}

// The adjustments look at all 38 values as raw memory, including the 360 and
// 370 nm points that never enter the blend.
TEST_F(VirtualRadianceFactorTest, MeasurementsCompareAsRawMemory) {
    struct Case {
        const char* what;
        int point;
        float value1, value2;
        bool differ;
    } cases[] = {
        {"only 360 nm differs", 0, 0.5f, 0.6f, true},
        {"0 and -0 at 370 nm", 1, 0.0f, -0.0f, true},
        {"only 730 nm differs", 37, 0.5f, 0.6f, true},
        {"the same not-a-number", 0, kNaN, kNaN, false},
        {"nothing differs", 0, 0.5f, 0.5f, false},
    };
    for (const Case& c : cases) {
        MakeMeasurementsIdentical();
        input.preRadFactor1[c.point] = c.value1;
        input.preRadFactor2[c.point] = c.value2;
        ASSERT_EQ(ComputeVirtualRadianceFactor(&input, result, SPEKTREL_ILLUMINANT_A_UV_CUT), RESULT_OK);
        if (c.differ) {
            EXPECT_EQ(result[0], result[2]) << c.what;
            EXPECT_EQ(result[1], result[2]) << c.what;
        } else {
            EXPECT_EQ(result[0], input.preRadFactor2[2]) << c.what;
            EXPECT_EQ(result[1], input.preRadFactor2[3]) << c.what;
        }
    }
}

// A user distribution that reproduces one measurement illumination exactly
// (no power below 360 nm, the illumination on the 10 nm samples) makes the
// target fluorescence that condition's, so the blend returns its measurement.
TEST_F(VirtualRadianceFactorTest, TargetAtAConditionReturnsItsMeasurement) {
    float fluorescence1[kGridPoints], fluorescence2[kGridPoints];
    FluorescenceFromGrid(fluorescence1, input.reference1);
    FluorescenceFromGrid(fluorescence2, input.reference2);
    for (int k = 4; k <= 25; ++k) ASSERT_GE(std::fabs(fluorescence2[k] - fluorescence1[k]), 1e-7f) << k;

    struct Case {
        const float* reference;
        const float* measurement;
    } cases[] = {{input.reference1, input.preRadFactor1}, {input.reference2, input.preRadFactor2}};
    for (const Case& c : cases) {
        SetUserPower([&](int s) {
            if (s < 12) return 0.0f;                  // below 360 nm
            if (s > 86) return c.reference[37];        // above 730 nm
            return c.reference[(s - 12) / 2];          // 5 nm samples between repeat
        });
        ASSERT_EQ(ComputeVirtualRadianceFactor(&input, result, SPEKTREL_ILLUMINANT_USER), RESULT_OK);
        for (int i = 2; i <= 23; ++i) EXPECT_EQ(result[i], c.measurement[i + kOffset]) << i;
        EXPECT_EQ(result[0], input.preRadFactor2[2]);
    }
}

TEST_F(VirtualRadianceFactorTest, UserIlluminantWithoutPowerBelow420NmTakesThe420NmValue) {
    SetUserPower([](int s) { return s < 24 ? 0.0f : 50.0f + s; });  // 420 nm is sample 24
    ASSERT_EQ(ComputeVirtualRadianceFactor(&input, result, SPEKTREL_ILLUMINANT_USER), RESULT_OK);
    ASSERT_TRUE(std::isfinite(result[4]));
    EXPECT_NE(result[4], 0.0f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(result[i], result[4]) << i;
    for (int i = 5; i < kSpectrumBands; ++i) EXPECT_TRUE(std::isfinite(result[i])) << i;
}

// Only a positive power keeps a value; a power that is not a number is no
// reason to clear it.
TEST_F(VirtualRadianceFactorTest, UserPowerAtABandDecidesWhetherItIsKept) {
    struct Case {
        float power;
        bool kept;
    } cases[] = {{0.0f, false}, {-0.0f, false}, {-1.0f, false}, {kNaN, true}, {2.0f, true}};
    for (const Case& c : cases) {
        SetUserPower([&](int s) { return s == 64 ? c.power : 50.0f + s; });  // 620 nm
        ASSERT_EQ(ComputeVirtualRadianceFactor(&input, result, SPEKTREL_ILLUMINANT_USER), RESULT_OK);
        EXPECT_TRUE(SameBits(result[24], c.kept ? Mean(24) : 0.0f)) << c.power;
    }
}

// Without power at 380 and 390 nm those bands are cleared and then take the
// first value that is not zero: a not-a-number counts, -0 does not.
TEST_F(VirtualRadianceFactorTest, ClearedStartTakesTheFirstNonZeroValue) {
    struct Case {
        const char* what;
        float measured400;  // both conditions
        int source;         // band whose value fills 380 and 390 nm
    } cases[] = {{"ordinary", 0.4f, 2}, {"not a number", kNaN, 2}, {"negative zero", -0.0f, 3}};
    for (const Case& c : cases) {
        ResetMeasurement();
        SetUserPower([](int s) { return s == 16 || s == 18 ? 0.0f : 50.0f + s; });
        input.preRadFactor1[4] = c.measured400;
        input.preRadFactor2[4] = c.measured400;
        ASSERT_EQ(ComputeVirtualRadianceFactor(&input, result, SPEKTREL_ILLUMINANT_USER), RESULT_OK);
        for (int i = 0; i < c.source; ++i) {
            EXPECT_TRUE(SameBits(result[i], result[c.source])) << c.what << " band " << i;
        }
        EXPECT_NE(result[c.source], 0.0f) << c.what;
        EXPECT_EQ(std::isnan(result[c.source]), std::isnan(c.measured400)) << c.what;
    }
}

// Zero power is not trapped: the spare and unregistered user records give 36
// zeros when the measurements differ, otherwise the non-finite blend is
// returned with success.
TEST_F(VirtualRadianceFactorTest, AllZeroIlluminants) {
    struct Case {
        int32_t id;
        bool identical;
        bool zeros;
    } cases[] = {{SPEKTREL_ILLUMINANT_USER, false, true},
                 {SPEKTREL_ILLUMINANT_SPARE, false, true},
                 {SPEKTREL_ILLUMINANT_END, false, false},
                 {SPEKTREL_ILLUMINANT_SPARE, true, false}};
    for (const Case& c : cases) {
        ResetMeasurement();
        SetUserPower([](int) { return 0.0f; });
        if (c.identical) MakeMeasurementsIdentical();
        ASSERT_EQ(ComputeVirtualRadianceFactor(&input, result, c.id), RESULT_OK) << c.id;
        for (int i = 0; i < kSpectrumBands; ++i) {
            if (c.zeros) {
                EXPECT_EQ(result[i], 0.0f) << c.id << " band " << i;
            } else if (i >= 2 && i <= 23) {
                EXPECT_TRUE(std::isnan(result[i])) << c.id << " band " << i;
            } else {
                EXPECT_TRUE(std::isfinite(result[i])) << c.id << " band " << i;
            }
        }
        if (!c.zeros) {
            EXPECT_EQ(result[0], input.preRadFactor2[2]) << c.id;
        }
    }
}

}  // namespace
}  // namespace spektrel
