/*
 * Checks how two spectra are divided pixel by pixel, how the quotient is smoothed, and how
 * ComputeRatios does this for two measured signals in one call. SmoothRatio is fed plain arrays,
 * while the other tests use a fixture that registers its calibration, instrument and condition
 * sets as the pipeline context before each test. ComputeRatios also depends on filled condition
 * sets, so its tests call SetConditionsFromRaw first. The functions return 1 for success and 0 for
 * failure.
 */
#include "pipeline/ratio_to_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "pipeline/measurement_fixture.h"
#include "pipeline/pipeline_context.h"

namespace {

using spektrel::RatioToReference;
using spektrel::SmoothRatio;
using spektrel_test::kPixels;

class RatioTest : public ::testing::Test {
protected:
    void SetUp() override {
        m = spektrel_test::MakeMeasurement();
        // Tests change the measurement and the condition sets after this call and expect the
        // pipeline to see it, so the context has to refer to these objects, and they must outlive
        // the calls that use it.
        spektrel::SetPipelineContext(&m->calibration, &m->instrument, conditionSets);
    }

    // Index 0 is the dark block and 1 and 2 are the signals, so a condition's number is also its
    // index. Until this runs, the sets are all zero.
    void SetConditionsFromRaw() {
        const RawSignalBlock* blocks[3] = {&m->raw.dark, &m->raw.signal1, &m->raw.signal2};
        for (int b = 0; b < 3; ++b) {
            spektrel_test::SetConditions(conditionSets[b], blocks[b]->conditions[0],
                                         blocks[b]->conditions[1], blocks[b]->conditions[2]);
        }
    }

    std::unique_ptr<spektrel_test::Measurement> m;
    ConditionSet conditionSets[3] = {};
};

TEST_F(RatioTest, SpecialRatiosAreGivenTheirConventionalValues) {
    struct Case {
        std::string name;
        float numerator, denominator, ratio;
    };
    // Dividing a nonzero value by zero gives the largest finite float for either sign, not
    // infinity. Being finite, it yields 0 at the zero taps of the smoothing, and 0.25 + 0.5 + 0.25
    // of it adds back to exactly the same number.
    const Case cases[] = {
        {"ordinary", 3.0f, 4.0f, 0.75f},
        {"nothing over nothing", 0.0f, 0.0f, 1.0f},
        {"negative over nothing", -5.0f, 0.0f, 3.4028235e38f},
        {"positive over nothing", 5.0f, 0.0f, 3.4028235e38f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float numerator[kPixels], denominator[kPixels], out[kPixels];
        for (int i = 0; i < kPixels; ++i) {
            numerator[i] = c.numerator;
            denominator[i] = c.denominator;
        }
        ASSERT_EQ(RatioToReference(out, numerator, denominator), 1);
        // A constant ratio passes the smoothing unchanged, away from 360 nm.
        for (int i = 10; i < kPixels; ++i) EXPECT_EQ(out[i], c.ratio) << i;
    }
}

TEST_F(RatioTest, PixelsBelow360nmCountAsZeroBeforeSmoothing) {
    // Pixels 0 to 2 of the fixture lie below 360 nm, pixel 3 above.
    ASSERT_LT(m->instrument.pixelWavelength[2], 360.0f);
    ASSERT_GE(m->instrument.pixelWavelength[3], 360.0f);
    float ones[kPixels], out[kPixels];
    for (float& v : ones) v = 2.0f;
    // Equal inputs give a ratio of 1, so only the cut at 360 nm shapes the output. Pixel 2 gets
    // 0.25 from pixel 3, while pixel 3 keeps 0.5 + 0.25 and loses the quarter of pixel 2.
    ASSERT_EQ(RatioToReference(out, ones, ones), 1);
    const float expected[] = {0.0f, 0.0f, 0.25f, 0.75f, 1.0f};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], expected[i]) << i;
    EXPECT_EQ(RatioToReference(nullptr, ones, ones), 0);
    EXPECT_EQ(RatioToReference(out, nullptr, ones), 0);
    EXPECT_EQ(RatioToReference(out, ones, nullptr), 0);
}

TEST(SmoothRatio, ConstantAndImpulse) {
    float in[kPixels], out[kPixels];
    for (float& v : in) v = 0.8f;
    ASSERT_EQ(SmoothRatio(in, out), 1);
    for (float v : out) EXPECT_FLOAT_EQ(v, 0.8f);

    for (float& v : in) v = 0.0f;
    in[60] = 1.0f;
    ASSERT_EQ(SmoothRatio(in, out), 1);
    for (int i = 0; i < kPixels; ++i) {
        const float expected = i == 59 || i == 61 ? 0.25f : (i == 60 ? 0.5f : 0.0f);
        EXPECT_EQ(out[i], expected) << i;
    }
    EXPECT_EQ(SmoothRatio(nullptr, out), 0);
    EXPECT_EQ(SmoothRatio(in, nullptr), 0);
}

TEST(SmoothRatio, EndsRepeatTheEdgePixel) {
    float in[kPixels], out[kPixels];
    for (int i = 0; i < kPixels; ++i) in[i] = static_cast<float>(i * i);
    ASSERT_EQ(SmoothRatio(in, out), 1);
    // The missing neighbour takes the edge value, so its weight joins the centre: 0.25 + 0.5 =
    // 0.75. Here out[0] is 0.25, where mirroring about pixel 0 would give 0.5.
    EXPECT_EQ(out[0], 0.75f * in[0] + 0.25f * in[1]);
    EXPECT_EQ(out[kPixels - 1], 0.25f * in[126] + 0.75f * in[127]);
}

TEST(SmoothRatio, AnInfiniteRatioSpoilsTheWholeWindow) {
    float in[kPixels], out[kPixels];
    for (float& v : in) v = 1.0f;
    in[60] = INFINITY;
    ASSERT_EQ(SmoothRatio(in, out), 1);
    // Its own taps keep it infinite; the zero taps of its neighbours within
    // five pixels multiply it by 0.
    for (int i = 0; i < kPixels; ++i) {
        if (i >= 59 && i <= 61) {
            EXPECT_EQ(out[i], INFINITY) << i;
        } else if (i >= 55 && i <= 65) {
            EXPECT_TRUE(std::isnan(out[i])) << i;
        } else {
            EXPECT_EQ(out[i], 1.0f) << i;
        }
    }
}

TEST_F(RatioTest, ComputeRatiosDividesEachConvertedSignalByItsReference) {
    spektrel_test::MakeNeutral(*m);
    SetConditionsFromRaw();
    float signals[2][kPixels], references[2][kPixels], ratios[2][kPixels];
    for (int i = 0; i < kPixels; ++i) {
        signals[0][i] = 0.8f;
        signals[1][i] = 0.6f;
        references[0][i] = references[1][i] = 1000.0f;
    }
    // In the neutral state the conversion multiplies by 1000, so 0.8 becomes 800, and 800 / 1000
    // is 0.8 again.
    ASSERT_EQ(spektrel::ComputeRatios(ratios, references, signals, 0.0f), 1);
    for (int i = 10; i < kPixels; ++i) {
        EXPECT_NEAR(ratios[0][i], 0.8f, 1e-5f) << i;
        EXPECT_NEAR(ratios[1][i], 0.6f, 1e-5f) << i;
    }
    EXPECT_EQ(spektrel::ComputeRatios(nullptr, references, signals, 0.0f), 0);
}

TEST_F(RatioTest, ComputeRatiosRunsTheSecondConditionWhenTheFirstFails) {
    SetConditionsFromRaw();
    // Condition 1 has a drift term of (26 - 25) * 1, condition 2 none.
    m->instrument.driftScale = 1.0f;
    m->instrument.driftReference = 25.0f;
    conditionSets[2].cond0 = 25.0f;
    float signals[2][kPixels], references[2][kPixels];
    for (int i = 0; i < kPixels; ++i) {
        signals[0][i] = 0.8f;
        signals[1][i] = 0.6f;
        references[0][i] = references[1][i] = 1000.0f;
    }
    float good[2][kPixels];
    ASSERT_EQ(spektrel::ComputeRatios(good, references, signals, 0.0f), 1);

    // In condition 1 the divisor becomes -1 * 1 + 1 = 0. In condition 2 the coefficient is
    // multiplied by 25 - 25 = 0, so that row must keep the bits of the earlier run.
    m->calibration.driftCoefficient[40] = -1.0f;  // zero divisor in condition 1 only
    float ratios[2][kPixels];
    // The fill pattern shows whether the failed condition wrote anything to its own row.
    std::memset(ratios, 0x11, sizeof ratios);
    float untouchedFirst[kPixels];
    std::memcpy(untouchedFirst, ratios[0], sizeof untouchedFirst);
    EXPECT_EQ(spektrel::ComputeRatios(ratios, references, signals, 0.0f), 0);
    EXPECT_EQ(std::memcmp(ratios[0], untouchedFirst, sizeof untouchedFirst), 0);
    EXPECT_EQ(std::memcmp(ratios[1], good[1], sizeof good[1]), 0);
}

}  // namespace
