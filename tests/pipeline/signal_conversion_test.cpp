/*
 * Checks the steps that turn a raw signal into a converted one: shifting the wavelengths, dividing
 * by the drift, mixing pixels through the interleave matrix, and the full conversion with offset,
 * gain and scale. The steps read calibration and instrument through the pipeline context set in
 * SetUp, and a conversion needs wavelengths that ShiftWavelengths has already shifted. The last
 * test compares the fast conversion of both signals with the reference conversion bit for bit, so
 * the order of the floating-point operations is part of what is fixed here.
 */
#include "pipeline/signal_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "pipeline/measurement_fixture.h"
#include "pipeline/pipeline_context.h"
#include "pipeline/signal_conversion_reference.h"

namespace {

using spektrel_test::kPixels;

class SignalConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        m = spektrel_test::MakeMeasurement();
        spektrel::SetPipelineContext(&m->calibration, &m->instrument, conditionSets);
        for (int i = 0; i < kPixels; ++i) values[i] = 1.0f + 0.01f * i;
    }

    std::unique_ptr<spektrel_test::Measurement> m;
    ConditionSet conditionSets[3] = {};
    float values[kPixels];
};

TEST_F(SignalConversionTest, ShiftAddsBothDisplacementsBeforeSubtracting) {
    for (float& w : m->instrument.pixelWavelength) w = 360.0f;
    m->calibration.wavelengthOffset = 1e-5f;
    float shifted[kPixels];
    ASSERT_EQ(spektrel::ShiftWavelengths(shifted, 1e-5f), 1);
    // Subtracted one by one, each part is below half a unit of 360 and is lost.
    const float expected = 360.0f - (1e-5f + 1e-5f);
    // Between 256 and 512 floats are 2^-15, about 3.05e-5, apart. One displacement of 1e-5 is
    // under half of that and rounds away, but the sum 2e-5 is over half and moves the result down
    // by one step. This check makes sure that the difference is visible at all.
    ASSERT_NE(expected, 360.0f);
    for (float w : shifted) EXPECT_EQ(w, expected);
    EXPECT_EQ(spektrel::ShiftWavelengths(nullptr, 0.0f), 0);
}

TEST_F(SignalConversionTest, DriftAtItsReferenceConditionDividesByOne) {
    const float before0 = values[0];
    // At the reference condition the difference is 0, so the divisor is 0 + 1 whatever the drift
    // coefficients are, and the values keep their bits.
    ASSERT_EQ(spektrel::DivideByDrift(values, m->instrument.driftReference), 1);
    EXPECT_EQ(values[0], before0);
    for (int i = 0; i < kPixels; ++i) EXPECT_EQ(values[i], 1.0f + 0.01f * i);
}

TEST_F(SignalConversionTest, ZeroDriftDivisorFailsAfterAllPixels) {
    m->instrument.driftScale = 1.0f;
    m->calibration.driftCoefficient[40] = -1.0f;  // -1 * (26 - 25) + 1 = 0
    ASSERT_EQ(spektrel::DivideByDrift(values, 26.0f), 0);
    for (int i = 0; i < kPixels; ++i) {
        const float original = 1.0f + 0.01f * i;
        // Pixel 40 is left undivided and the later pixels are still processed, so a result of 0
        // comes with an array that is mostly converted. The divisor is written as the same float
        // expression, 0.05 * 1 + 1, to allow an exact comparison.
        EXPECT_EQ(values[i], i == 40 ? original : original / (0.05f * 1.0f + 1.0f)) << i;
    }
}

TEST_F(SignalConversionTest, InterleaveMatrixMixesWithinParity) {
    const float* matrix = m->instrument.interleaveMatrix;
    float mixed[kPixels];
    std::memcpy(mixed, values, sizeof mixed);
    // The matrix has 128 rows of 64 weights. Column k of row r belongs to pixel 2k for even r and
    // 2k + 1 for odd r, so a single 1 in column r / 2 returns pixel r itself.
    ASSERT_EQ(spektrel::ApplyInterleaveMatrixReference(mixed, matrix), 1);
    EXPECT_EQ(std::memcmp(mixed, values, sizeof mixed), 0);  // row r: 1 in column r / 2

    // Row 0 all ones: the sum of every even pixel, in ascending order.
    for (int column = 0; column < 64; ++column) m->instrument.interleaveMatrix[column] = 1.0f;
    std::memcpy(mixed, values, sizeof mixed);
    ASSERT_EQ(spektrel::ApplyInterleaveMatrixReference(mixed, matrix), 1);
    float evenSum = 0.0f;
    // Rounding depends on the order of the additions, so the sum is built from pixel 0 upwards.
    // The odd pixels add products of 0 and do not change it.
    for (int c = 0; c < kPixels; c += 2) evenSum = values[c] * 1.0f + evenSum;
    EXPECT_EQ(mixed[0], evenSum);
    EXPECT_EQ(mixed[1], values[1]);
    EXPECT_EQ(spektrel::ApplyInterleaveMatrixReference(nullptr, matrix), 0);
    EXPECT_EQ(spektrel::ApplyInterleaveMatrixReference(mixed, nullptr), 0);
}

TEST_F(SignalConversionTest, InterleaveMatrixMultipliesEveryPixelIncludingZeroWeights) {
    const float* matrix = m->instrument.interleaveMatrix;
    // Infinity times 0 is NaN, so this pixel reaches every other row, including the even ones,
    // where its weight is the implied 0 of the other parity. Row 7 multiplies it by 1 and stays
    // infinite. Skipping zero weights to save time would change these results.
    values[7] = INFINITY;
    ASSERT_EQ(spektrel::ApplyInterleaveMatrixReference(values, matrix), 1);
    for (int r = 0; r < kPixels; ++r) {
        if (r == 7) {
            EXPECT_EQ(values[r], INFINITY);
        } else {
            EXPECT_TRUE(std::isnan(values[r])) << r;
        }
    }
}

// A dense matrix with weights of very different sizes: any other order of
// the 128 additions of an output pixel shows in its last bits.
TEST_F(SignalConversionTest, InterleaveMatrixAddsEveryProductInAscendingOrder) {
    float* matrix = m->instrument.interleaveMatrix;
    for (int k = 0; k < kPixels * 64; ++k) {
        // The fraction lies between -0.3 and 0.7 and is scaled by 2^-11 to 2^11, repeating every
        // 23 weights. Large and small terms of both signs meet in each row, and the formula gives
        // the same matrix on each run.
        matrix[k] = static_cast<float>(std::ldexp(std::fmod(k * 0.754877666, 1.0) - 0.3, k % 23 - 11));
    }
    for (int i = 0; i < kPixels; ++i) values[i] = static_cast<float>(std::fmod(i * 0.618034, 1.0) * 1e3);
    float expected[kPixels];
    for (int r = 0; r < kPixels; ++r) {
        float acc = 0.0f;
        for (int c = 0; c < kPixels; ++c) {
            // Expands the 64 stored columns to 128 pixels: for r = 5 and c = 9 the weight is
            // matrix[5 * 64 + 4], and for c = 8 it is 0.
            const float weight = (r % 2) == (c % 2) ? matrix[r * 64 + c / 2] : 0.0f;
            acc = values[c] * weight + acc;
        }
        expected[r] = acc;
    }
    // The mixing overwrites values, so the expected result has to be finished before this call.
    ASSERT_EQ(spektrel::ApplyInterleaveMatrixReference(values, matrix), 1);
    EXPECT_EQ(std::memcmp(values, expected, sizeof expected), 0);
}

TEST_F(SignalConversionTest, ConvertSignalAppliesOffsetGainAndScale) {
    spektrel_test::MakeNeutral(*m);
    for (int i = 0; i < kPixels; ++i) {
        m->calibration.signalOffset1[i] = 0.1f;
        m->calibration.signalOffset2[i] = 0.2f;
        m->instrument.pixelGain[i] = 2.0f;
    }
    float shifted[kPixels];
    ASSERT_EQ(spektrel::ShiftWavelengths(shifted, 0.0f), 1);
    const float cond0 = m->instrument.driftReference;
    const float offsetOfCondition[2] = {0.1f, 0.2f};
    for (int condition = 1; condition <= 2; ++condition) {
        SCOPED_TRACE(condition);
        float out[kPixels];
        // With cond0 at the drift reference the divisor is 1, which leaves offset, gain 2 and
        // scale 1000. Pixel 0 becomes (1 - 0.1) * 2000 = 1800 for condition 1 and (1 - 0.2) * 2000
        // = 1600 for condition 2.
        ASSERT_EQ(spektrel::ConvertSignalReference(out, values, cond0, shifted, condition), 1);
        for (int i = 0; i < kPixels; ++i) {
            const float expected = (values[i] - offsetOfCondition[condition - 1]) * 2000.0f;
            EXPECT_NEAR(out[i], expected, 1e-5f * std::fabs(expected) + 1e-3f) << i;
        }
    }
}

TEST_F(SignalConversionTest, ConvertSignalFailures) {
    float shifted[kPixels];
    ASSERT_EQ(spektrel::ShiftWavelengths(shifted, 0.0f), 1);
    float out[kPixels];
    EXPECT_EQ(spektrel::ConvertSignalReference(nullptr, values, 25.0f, shifted, 1), 0);
    EXPECT_EQ(spektrel::ConvertSignalReference(out, nullptr, 25.0f, shifted, 1), 0);
    EXPECT_EQ(spektrel::ConvertSignalReference(out, values, 25.0f, nullptr, 1), 0);
    m->instrument.driftScale = 1.0f;
    m->calibration.driftCoefficient[3] = -1.0f;
    EXPECT_EQ(spektrel::ConvertSignalReference(out, values, 26.0f, shifted, 1), 0);
}

// The pipeline's fast conversion of both signals against the reference
// conversion of each: the same bits on the plausible measurement, with a
// dense matrix of weights of very different sizes (any other order of the
// additions shows), with non-finite pixels (NaN results, whose bits the
// fast form takes from the reference), and with a zero drift divisor for
// one condition only (that one fails, the other is still converted).
TEST_F(SignalConversionTest, PairGivesTheReferenceBitsForEachCondition) {
    struct Case {
        const char* name;
        void (*spoil)(spektrel_test::Measurement&, float (*signals)[kPixels], float* cond0);
        int succeeded[2];
    };
    const Case cases[] = {
        {"plausible", [](spektrel_test::Measurement&, float (*)[kPixels], float*) {}, {1, 1}},
        {"dense matrix",
         [](spektrel_test::Measurement& m, float (*)[kPixels], float*) {
             for (int k = 0; k < kPixels * 64; ++k) {
                 m.instrument.interleaveMatrix[k] = static_cast<float>(
                     std::ldexp(std::fmod(k * 0.754877666, 1.0) - 0.3, k % 23 - 11));
             }
         },
         {1, 1}},
        {"infinite and NaN pixels",
         [](spektrel_test::Measurement&, float (*signals)[kPixels], float*) {
             signals[0][7] = INFINITY;
             signals[1][90] = std::nanf("");
         },
         {1, 1}},
        {"NaN wavelength",
         [](spektrel_test::Measurement& m, float (*)[kPixels], float*) {
             m.instrument.pixelWavelength[50] = std::nanf("");
         },
         {1, 1}},
        {"zero drift divisor for condition 2",
         [](spektrel_test::Measurement& m, float (*)[kPixels], float* cond0) {
             m.instrument.driftScale = 1.0f;
             // This coefficient is shared by both conditions, so cond0 decides which one fails. At
             // the reference the divisor is -1 * 0 + 1 = 1, and one unit above it is -1 * 1 + 1 =
             // 0.
             m.calibration.driftCoefficient[3] = -1.0f;
             cond0[0] = m.instrument.driftReference;
             cond0[1] = m.instrument.driftReference + 1.0f;
         },
         {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds a new measurement and registers it again, so that what one case spoils does not
        // carry over into the next.
        SetUp();
        float signals[2][kPixels];
        for (int i = 0; i < kPixels; ++i) {
            signals[0][i] = m->raw.signal1.pixels[i] - m->raw.dark.pixels[i];
            signals[1][i] = m->raw.signal2.pixels[i] - m->raw.dark.pixels[i];
        }
        float cond0[2] = {m->raw.signal1.conditions[0], m->raw.signal2.conditions[0]};
        // Runs after the signals and cond0 are filled, since it may overwrite them, and before the
        // wavelengths are shifted, so that a NaN wavelength reaches both conversions.
        c.spoil(*m, signals, cond0);
        float shifted[kPixels];
        ASSERT_EQ(spektrel::ShiftWavelengths(shifted, m->calibration.wavelengthShift), 1);

        float pair[2][kPixels];
        std::memset(pair, 0, sizeof pair);
        int succeeded[2];
        spektrel::ConvertSignalPair(pair, signals, cond0, shifted, succeeded);
        for (int s = 0; s < 2; ++s) {
            SCOPED_TRACE(s + 1);
            float reference[kPixels];
            std::memset(reference, 0, sizeof reference);
            // The arrays count signals from 0, but the conversion numbers its conditions from 1.
            const int converted =
                spektrel::ConvertSignalReference(reference, signals[s], cond0[s], shifted, s + 1);
            // The reference is held to the table as well, because two forms that failed together
            // would otherwise agree.
            EXPECT_EQ(converted, c.succeeded[s]);
            EXPECT_EQ(succeeded[s], converted);
            // After a failure only the result flag is compared, not the contents of the output.
            if (converted) {
                EXPECT_EQ(std::memcmp(pair[s], reference, sizeof reference), 0);
            }
        }
    }
}

}  // namespace
