/*
 * Tests the exported _CalcPreRadFactor on complete measurement records: its refusal of null
 * inputs, its agreement with ComputePreRadFactor, the fields it writes and the input bytes that
 * must not influence it. The call writes into the calibration record as well as the output, so the
 * tests build separate record sets with MakeMeasurement and compare them byte by byte. This relies
 * on MakeMeasurement giving the same bytes each time for the same argument.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "pipeline/measurement_fixture.h"
#include "pipeline/pre_rad_factor.h"
#include "spektrel.h"

namespace {

using spektrel_test::CalibrationEqualOutsideWrittenFields;
using spektrel_test::MakeMeasurement;
using spektrel_test::Measurement;
using spektrel_test::SameBytes;

ResultCode CallExport(Measurement& m) {
    return _CalcPreRadFactor(&m.raw, &m.instrument, &m.calibration, &m.output);
}

TEST(CalcPreRadFactor, MissingInputRecordsGive204AndTouchNothing) {
    auto m = MakeMeasurement();
    const auto before = MakeMeasurement();
    EXPECT_EQ(_CalcPreRadFactor(nullptr, &m->instrument, &m->calibration, &m->output), 204);
    EXPECT_EQ(_CalcPreRadFactor(&m->raw, nullptr, &m->calibration, &m->output), 204);
    EXPECT_EQ(_CalcPreRadFactor(&m->raw, &m->instrument, nullptr, &m->output), 204);
    // With everything missing, the 204 for the inputs wins over the separate code for a missing
    // output.
    EXPECT_EQ(_CalcPreRadFactor(nullptr, nullptr, nullptr, nullptr), 204);
    // The comparison covers the whole measurement, output included, so a partial write before a
    // refusal would show.
    EXPECT_TRUE(SameBytes(*m, *before));
}

TEST(CalcPreRadFactor, HandsTheUsedWordsOfEachBlockToTheEntryStep) {
    auto viaExport = MakeMeasurement();
    auto direct = MakeMeasurement();
    ASSERT_EQ(CallExport(*viaExport), RESULT_OK);
    const spektrel_test::WorkingBlocks blocks = spektrel_test::BlocksOf(direct->raw);
    ASSERT_EQ(spektrel::ComputePreRadFactor(blocks.values, &direct->instrument,
                                            &direct->calibration, &direct->output),
              RESULT_OK);
    // Both results are compared because each call updates its own calibration record along with
    // the output.
    EXPECT_TRUE(SameBytes(viaExport->output, direct->output));
    EXPECT_TRUE(SameBytes(viaExport->calibration, direct->calibration));
}

TEST(CalcPreRadFactor, WritesOnlyTheFieldsItOwns) {
    auto m = MakeMeasurement();
    const auto before = MakeMeasurement();
    ASSERT_EQ(CallExport(*m), RESULT_OK);
    EXPECT_TRUE(SameBytes(m->raw, before->raw));
    EXPECT_TRUE(SameBytes(m->instrument, before->instrument));
    EXPECT_TRUE(CalibrationEqualOutsideWrittenFields(m->calibration, before->calibration));
    // The measured conditions are among the written fields, so the masked comparison above does
    // not cover them; their reserved words must come out as zero.
    EXPECT_EQ(m->calibration.measuredConditions1.reserved[0], 0u);
    EXPECT_EQ(m->calibration.measuredConditions2.reserved[1], 0u);
}

TEST(CalcPreRadFactor, ReservedWordsAndDarkConditionsChangeNoResult) {
    auto patterned = MakeMeasurement(0xA5);
    auto cleared = MakeMeasurement(0x00);
    // Only the cleared set gets these extreme dark conditions, so one comparison covers both the
    // fill pattern and the dark conditions.
    spektrel_test::SetBlockConditions(cleared->raw.dark, -300.0f, 0.0f, 1e9f);
    ASSERT_EQ(CallExport(*patterned), RESULT_OK);
    ASSERT_EQ(CallExport(*cleared), RESULT_OK);
    EXPECT_TRUE(SameBytes(patterned->output, cleared->output));
    EXPECT_TRUE(SameBytes(patterned->calibration.measuredConditions1,
                          cleared->calibration.measuredConditions1));
    EXPECT_TRUE(SameBytes(patterned->calibration.measuredConditions2,
                          cleared->calibration.measuredConditions2));
    // Twice the size of the first array takes in compensatedOffset2 as well, which follows
    // directly (8336 + 512 = 8848).
    EXPECT_EQ(std::memcmp(patterned->calibration.compensatedOffset1,
                          cleared->calibration.compensatedOffset1,
                          2 * sizeof patterned->calibration.compensatedOffset1),
              0);
}

TEST(CalcPreRadFactor, RepeatedCallsGiveTheSameResult) {
    auto first = MakeMeasurement();
    auto second = MakeMeasurement();
    ASSERT_EQ(CallExport(*first), RESULT_OK);
    ASSERT_EQ(CallExport(*second), RESULT_OK);
    // The second call starts from a calibration record the first one has already updated, so
    // results must not build up.
    ASSERT_EQ(CallExport(*second), RESULT_OK);
    EXPECT_TRUE(SameBytes(*first, *second));
}

}  // namespace
