/*
 * Checks the step that turns the raw blocks of a measurement into two pre-radiance factors and two
 * references on the output grid, along with its error codes. The step also writes to the
 * calibration record: first the measured conditions, later the compensated offsets, while the
 * output is filled only by a complete run. The tests use this order to tell how far a failing run
 * got, often by comparing bytes with a second measurement built the same way.
 */
#include "pipeline/pre_rad_factor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "pipeline/lagrange_resample_reference.h"
#include "pipeline/measurement_fixture.h"

namespace {

using spektrel::ComputePreRadFactor;
using spektrel::RunSignalPipeline;
using spektrel_test::BlocksOf;
using spektrel_test::CalibrationEqualOutsideWrittenFields;
using spektrel_test::MakeMeasurement;
using spektrel_test::Measurement;
using spektrel_test::SameBytes;

constexpr int kGrid = SPEKTREL_GRID_POINTS;

// Takes the output separately, so that a test can leave it out. The step works on copies of the
// raw blocks, which leaves m.raw as the source of the expected conditions.
ResultCode RunEntryStep(Measurement& m, PreRadFactorResult* output) {
    const spektrel_test::WorkingBlocks blocks = BlocksOf(m.raw);
    return ComputePreRadFactor(blocks.values, &m.instrument, &m.calibration, output);
}

void ExpectMeasuredConditions(const ConditionSet& recorded, const RawSignalBlock& block) {
    EXPECT_EQ(recorded.cond0, block.conditions[0]);
    EXPECT_EQ(recorded.cond1, block.conditions[1]);
    EXPECT_EQ(recorded.cond2, block.conditions[2]);
    // The fixture fills unused bytes with a pattern, so zeros here prove that the step clears the
    // reserved words.
    EXPECT_EQ(recorded.reserved[0], 0u);
    EXPECT_EQ(recorded.reserved[1], 0u);
}

TEST(ComputePreRadFactor, RealisticMeasurementGivesPlausibleFactors) {
    auto m = MakeMeasurement();
    ASSERT_EQ(RunEntryStep(*m, &m->output), RESULT_OK);
    // The signals were taken at 0.8 and 0.85 of the references; the
    // conditions, drift and offsets move that by a few percent at most.
    for (int j = 1; j < kGrid; ++j) {
        SCOPED_TRACE(j);
        EXPECT_NEAR(m->output.preRadFactor1[j], 0.8f, 0.05f);
        EXPECT_NEAR(m->output.preRadFactor2[j], 0.85f, 0.05f);
        EXPECT_GT(m->output.reference1[j], 500.0f);
        EXPECT_LT(m->output.reference1[j], 1100.0f);
        EXPECT_GT(m->output.reference2[j], 450.0f);
        EXPECT_LT(m->output.reference2[j], 1000.0f);
    }
    // 360 nm lies between pixels 2 and 3; pixels below 360 nm carry ratio 0.
    EXPECT_TRUE(std::isfinite(m->output.preRadFactor1[0]));
    // Interval 2 takes nodes 1 to 4, and the zero ratios of pixels 1 and 2 pull the first point
    // down.
    EXPECT_LT(m->output.preRadFactor1[0], m->output.preRadFactor1[1]);
}

TEST(ComputePreRadFactor, NeutralMeasurementGivesThePlainRatio) {
    auto m = MakeMeasurement();
    // Must follow MakeMeasurement, since the neutral signals are derived from the reference
    // signals set there.
    spektrel_test::MakeNeutral(*m);
    ASSERT_EQ(RunEntryStep(*m, &m->output), RESULT_OK);
    float reference1[kGrid];
    float reference2[kGrid];
    // With no drift and equal conditions the references pass through unchanged, so resampling the
    // calibration's own arrays gives the expected values.
    ASSERT_EQ(spektrel::LagrangeResampleReference(m->instrument.pixelWavelength, reference1,
                                                  m->calibration.referenceSignal1, kGrid, nullptr),
              1);
    ASSERT_EQ(spektrel::LagrangeResampleReference(m->instrument.pixelWavelength, reference2,
                                                  m->calibration.referenceSignal2, kGrid, nullptr),
              1);
    // Starts at 1 because the nodes of the 360 nm point include pixels with ratio 0.
    for (int j = 1; j < kGrid; ++j) {
        SCOPED_TRACE(j);
        EXPECT_NEAR(m->output.preRadFactor1[j], 0.8f, 1e-5f);
        EXPECT_NEAR(m->output.preRadFactor2[j], 0.6f, 1e-5f);
        // The tolerance is relative: neighbouring floats near 800 are about 6e-5 apart, more than
        // a fixed 1e-5 would allow.
        EXPECT_NEAR(m->output.reference1[j], reference1[j], 1e-5f * reference1[j]);
        EXPECT_NEAR(m->output.reference2[j], reference2[j], 1e-5f * reference2[j]);
    }
}

TEST(ComputePreRadFactor, FlagsNeedBothValidityBits) {
    struct Case {
        int32_t flags;
        ResultCode expected;
    };
    // Bits 0 and 2 must both be set and the others do not matter: -1 has every bit and passes,
    // while 0x3 | 0x70 lacks bit 2 and fails.
    const Case cases[] = {{0x5, RESULT_OK},         {0x5 | 0x2, RESULT_OK},
                          {0x5 | 0x7FF0, RESULT_OK}, {-1, RESULT_OK},
                          {0x1, 106},               {0x4, 106},
                          {0x0, 106},               {0x3 | 0x70, 106}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        auto m = MakeMeasurement();
        m->calibration.flags = c.flags;
        const auto before = MakeMeasurement();
        // The twin gets the same flags, so that a difference can only come from the step.
        before->calibration.flags = c.flags;
        EXPECT_EQ(RunEntryStep(*m, &m->output), c.expected);
        if (c.expected != RESULT_OK) {
            // The flags are checked before the measured conditions are recorded, so even those
            // must be untouched.
            EXPECT_TRUE(SameBytes(m->calibration, before->calibration));
            EXPECT_TRUE(SameBytes(m->output, before->output));
        }
    }
}

TEST(ComputePreRadFactor, FailingRunsKeepMeasuredConditionsAndLeaveOutputAlone) {
    struct Case {
        std::string name;
        std::function<void(Measurement&)> spoil;
        ResultCode expected;
    };
    auto bands = [](int i0, int i1, int i2, int i3) {
        // Captures the indices by value, because the returned function outlives this call.
        return [=](Measurement& m) { spektrel_test::SetBandIndex(m.calibration, i0, i1, i2, i3); };
    };
    const std::vector<Case> cases = {
        {"band sum range meets correction range", bands(10, 20, 20, 30), 120},
        {"band indices decreasing", bands(5, 4, 100, 120), 120},
        {"band index 128", bands(0, 1, 126, 128), 120},
        {"band index negative", bands(-1, 1, 126, 127), 120},
        {"condition polynomial negative",
         [](Measurement& m) { m.instrument.cubicCoefficients[3][70] = -10.0f; }, 123},
        {"zero drift divisor",
         [](Measurement& m) {
             // (26 - 25) * 1 = 1, and -1 * 1 + 1 is exactly 0 at pixel 40 of signal 1.
             m.instrument.driftScale = 1.0f;
             m.calibration.driftCoefficient[40] = -1.0f;
         },
         124},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = MakeMeasurement();
        c.spoil(*m);
        auto before = MakeMeasurement();
        // Spoiling the twin in the same way keeps the deliberate change out of the comparisons
        // below.
        c.spoil(*before);
        EXPECT_EQ(RunEntryStep(*m, &m->output), c.expected);
        // The conditions are recorded ahead of all the checks that fail here, so each of these
        // runs leaves them behind.
        ExpectMeasuredConditions(m->calibration.measuredConditions1, m->raw.signal1);
        ExpectMeasuredConditions(m->calibration.measuredConditions2, m->raw.signal2);
        EXPECT_TRUE(SameBytes(m->output, before->output));
        // Leaves out the compensated offsets too, as a run ending in 123 or 124 may have written
        // them already.
        EXPECT_TRUE(CalibrationEqualOutsideWrittenFields(m->calibration, before->calibration));
        if (c.expected == 120) {
            // The index check comes before the compensation stages.
            EXPECT_EQ(0, std::memcmp(m->calibration.compensatedOffset1,
                                     before->calibration.compensatedOffset1,
                                     2 * sizeof m->calibration.compensatedOffset1));
        }
    }
}

TEST(ComputePreRadFactor, BandIndexAtTheSensorEndsIsValid) {
    auto m = MakeMeasurement();
    // The outermost valid indices, the counterpart of the failing -1 and 128 above.
    spektrel_test::SetBandIndex(m->calibration, 0, 1, 126, 127);
    EXPECT_EQ(RunEntryStep(*m, &m->output), RESULT_OK);
}

TEST(ComputePreRadFactor, MissingOutputGives109AfterTheRun) {
    auto m = MakeMeasurement();
    auto reference = MakeMeasurement();
    ASSERT_EQ(RunEntryStep(*reference, &reference->output), RESULT_OK);

    // A missing output is reported only at the end, unlike the other records, whose absence gives
    // 204 before any work.
    EXPECT_EQ(RunEntryStep(*m, nullptr), 109);
    ExpectMeasuredConditions(m->calibration.measuredConditions1, m->raw.signal1);
    ExpectMeasuredConditions(m->calibration.measuredConditions2, m->raw.signal2);
    // The compensation has run and written its offsets, as in a complete run.
    EXPECT_TRUE(SameBytes(m->calibration, reference->calibration));
}

TEST(ComputePreRadFactor, MissingRecordsAreRejectedBeforeAnyWork) {
    auto m = MakeMeasurement();
    const auto before = MakeMeasurement();
    const spektrel_test::WorkingBlocks blocks = BlocksOf(m->raw);
    EXPECT_EQ(ComputePreRadFactor(nullptr, &m->instrument, &m->calibration, &m->output), 204);
    EXPECT_EQ(ComputePreRadFactor(blocks.values, nullptr, &m->calibration, &m->output), 204);
    EXPECT_EQ(ComputePreRadFactor(blocks.values, &m->instrument, nullptr, &m->output), 204);
    // Compares the whole measurement, so not even the measured conditions may have been recorded.
    EXPECT_TRUE(SameBytes(*m, *before));
}

// Calls the inner pipeline directly, because the entry step takes the three blocks as one array
// and cannot be given a single missing one.
TEST(RunSignalPipeline, MissingBlocksMapToTheirStageCodes) {
    auto m = MakeMeasurement();
    const spektrel_test::WorkingBlocks blocks = BlocksOf(m->raw);
    ConditionSet sets[3] = {};
    float ratios[2][spektrel_test::kPixels];
    float references[2][spektrel_test::kPixels];
    struct Case {
        int missingBlock;
        ResultCode expected;
    };
    // Block 0 is the dark and blocks 1 and 2 are the signals: a missing signal gives 103, a
    // missing dark 119.
    const Case cases[] = {{1, 103}, {2, 103}, {0, 119}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missingBlock);
        // Built anew for each case, so that exactly one block is missing at a time.
        const float* addresses[3] = {blocks.values[0], blocks.values[1], blocks.values[2]};
        addresses[c.missingBlock] = nullptr;
        EXPECT_EQ(RunSignalPipeline(ratios, references, addresses, sets, &m->calibration,
                                    &m->instrument),
                  c.expected);
    }
}

}  // namespace
