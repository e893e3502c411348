/*
 * Checks how a reference signal is carried from the conditions of its reference time to those of a
 * measurement. Each pixel is multiplied by now / ref, two polynomials built from the coefficient
 * tables, and the same checks run on the reference form and on the fast form, which is reached
 * through CompensateReference. Compensating the first reference leaves its change in the global
 * arrays signalDelta and offsetDelta, and compensating the second adds that change, so the first
 * has to run before the second.
 */
#include "pipeline/reference_compensation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "pipeline/condition_factor_reference.h"
#include "pipeline/measurement_fixture.h"
#include "pipeline/pipeline_context.h"

namespace {

using spektrel::ApplyConditionFactorReference;
using spektrel::CompensateReference;
using spektrel_test::kPixels;

// Coefficient tables in the instrument's layout, every row uniform except
// the cond0 reference held in K3[0].
struct Tables {
    float linear[4][kPixels];
    float cubic[4][kPixels];
};

// One value per table row, k for the linear table and l for the cubic one. The zero defaults
// remove a term from the polynomial, so a test sets just the terms it is about.
struct Rows {
    float k0 = 0, k1 = 0, k2 = 0, k3 = 0, characterisedCond0 = 0;
    float l0 = 0, l1 = 0, l2 = 0, l3 = 0;
};

Tables MakeTables(const Rows& rows) {
    Tables t;
    const float linearRows[4] = {rows.k0, rows.k1, rows.k2, rows.k3};
    const float cubicRows[4] = {rows.l0, rows.l1, rows.l2, rows.l3};
    for (int r = 0; r < 4; ++r) {
        for (int i = 0; i < kPixels; ++i) {
            t.linear[r][i] = linearRows[r];
            t.cubic[r][i] = cubicRows[r];
        }
    }
    // This has to follow the loop, because it replaces the k3 value at pixel 0. That slot holds
    // the cond0 reference instead of a slope, which is why pixel 0 has no cond0 term and the tests
    // expect a separate factor for it.
    t.linear[3][0] = rows.characterisedCond0;
    return t;
}

// cond1 and cond2 given as their distance from the 11000 working point.
ConditionSet Conditions(float cond0, float cond1Offset, float cond2Offset) {
    ConditionSet set = {};
    set.cond0 = cond0;
    // Near 11000 neighbouring floats are about 0.001 apart, so the whole-number offsets used here
    // come back exactly when 11000 is subtracted again.
    set.cond1 = 11000.0f + cond1Offset;
    set.cond2 = 11000.0f + cond2Offset;
    return set;
}

// The fast form of the condition factor, as the first compensation applies
// it to the reference signal, with the reference form's arguments: the
// scaled values, even where the factor stopped part-way, and its result.
int ApplyConditionFactorFast(float* values, const ConditionSet& referenceTime,
                             const ConditionSet& measurement, const ConditionSet& recorded,
                             const float (*linear)[kPixels], const float (*cubic)[kPixels]) {
    // CompensateReference takes its input and output separately, while this adapter works in
    // place, so the input is copied first. The zero offsets make the compensated offsets
    // irrelevant, and the second offset array may be null because this mode does not need it. A
    // successful call also overwrites the global signalDelta and offsetDelta.
    float reference[kPixels];
    std::memcpy(reference, values, sizeof reference);
    float offsets[kPixels] = {};
    float compensatedFirst[kPixels];
    return CompensateReference(values, reference, referenceTime, measurement, recorded,
                               spektrel::COMPENSATE_FIRST_REFERENCE, linear, cubic, offsets,
                               compensatedFirst, nullptr);
}

// Both forms of the condition factor: every behaviour below holds for each.
using ConditionFactorFunction = int (*)(float*, const ConditionSet&, const ConditionSet&,
                                        const ConditionSet&, const float (*)[kPixels],
                                        const float (*)[kPixels]);
struct ConditionFactorForm {
    const char* name;
    ConditionFactorFunction apply;
};
constexpr ConditionFactorForm kForms[] = {{"reference", ApplyConditionFactorReference},
                                          {"fast", ApplyConditionFactorFast}};

TEST(ApplyConditionFactor, EachTermEntersAsWritten) {
    for (const ConditionFactorForm& form : kForms) {
        SCOPED_TRACE(form.name);
        struct Case {
            std::string name;
            Rows rows;
            ConditionSet referenceTime, measurement, recorded;
            // Pixel 0 has its own expected factor because its K3 slot is taken by the cond0
            // reference; pixels 1 and up share the other one.
            float factorPixel0, factorPixel1;
        };
        Rows cubicRows;
        // With K all zero the linear part vanishes, which leaves now = b2^3 + 1 and ref = a2^3 +
        // 1, where a is the reference time and b the measurement.
        cubicRows.l0 = 1, cubicRows.l3 = 1;
        Rows squareRows;
        squareRows.l1 = 1, squareRows.l3 = 1;
        // lin = (((a0 - r0) h + 1) K0 (c1 - a1) + a1 K0 + K1) (e K2 + 1), h = 0 at pixel 0.
        Rows linearRows;
        // K1 and the cubic table stay zero, so ref is just a1 K0 and now is just the linear part.
        linearRows.k0 = 1, linearRows.k2 = 0.25f, linearRows.k3 = 0.5f;
        linearRows.characterisedCond0 = 24;
        // The first three cases work out as (2^3 + 1) / (0 + 1) = 9, (3^2 + 1) / (1^2 + 1) = 5 and
        // (1^3 + 1) / (2^3 + 1) = 2/9. The last one swaps which side is larger, so a factor turned
        // upside down would show.
        const Case cases[] = {
            {"cubic of the measurement", cubicRows, Conditions(0, 0, 0), Conditions(0, 0, 2),
             Conditions(0, 0, 2), 9.0f, 9.0f},
            {"square of both", squareRows, Conditions(0, 0, 1), Conditions(0, 0, 3),
             Conditions(0, 0, 3), 5.0f, 5.0f},
            {"cubic of the reference time", cubicRows, Conditions(0, 0, 2), Conditions(0, 0, 1),
             Conditions(0, 0, 1), 2.0f / 9.0f, 2.0f / 9.0f},
            // a1 = 1, c1 = 3, e = 0: ref = 1; pixel 0 gives 3, pixel 1 ((2 * 0.5 + 1) * 2 + 1) = 5.
            {"linear part against the recorded conditions", linearRows, Conditions(26, 1, 0),
             Conditions(0, 3, 0), Conditions(0, 3, 0), 3.0f, 5.0f},
            // e = 7 - 3 = 4 doubles the linear part; cond0 of B and C, cond2 of C are unused.
            {"measurement excess over the recorded conditions", linearRows, Conditions(26, 1, 0),
             Conditions(999, 7, 0), Conditions(-5, 3, 1234), 6.0f, 10.0f},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const Tables t = MakeTables(c.rows);
            float values[kPixels];
            for (int i = 0; i < kPixels; ++i) values[i] = 3.0f;
            ASSERT_EQ(form.apply(values, c.referenceTime, c.measurement, c.recorded,
                                           t.linear, t.cubic),
                      1);
            EXPECT_FLOAT_EQ(values[0], 3.0f * c.factorPixel0);
            for (int i = 1; i < kPixels; ++i) EXPECT_FLOAT_EQ(values[i], 3.0f * c.factorPixel1) << i;
        }
    }
}

TEST(ApplyConditionFactor, EqualConditionsLeaveValuesUnchanged) {
    for (const ConditionFactorForm& form : kForms) {
        SCOPED_TRACE(form.name);
        auto m = spektrel_test::MakeMeasurement();
        // The same set serves as reference time, measurement and recorded conditions. Then c1 - a1
        // and e are both 0, the linear part shrinks to a1 K0 + K1, and now and ref are the same
        // polynomial. The relative tolerance leaves room for rounding, as the two may be evaluated
        // by different steps.
        const ConditionSet& conditions = m->calibration.referenceConditions1;
        float values[kPixels];
        std::memcpy(values, m->calibration.referenceSignal1, sizeof values);
        ASSERT_EQ(form.apply(values, conditions, conditions, conditions,
                                       m->instrument.linearCoefficients,
                                       m->instrument.cubicCoefficients),
                  1);
        for (int i = 0; i < kPixels; ++i) {
            EXPECT_NEAR(values[i], m->calibration.referenceSignal1[i],
                        1e-6f * m->calibration.referenceSignal1[i]);
        }
    }
}

TEST(ApplyConditionFactor, StopsAtTheFirstPolynomialThatIsNotPositive) {
    for (const ConditionFactorForm& form : kForms) {
        SCOPED_TRACE(form.name);
        // now = b2^3 L0 + K1 = 2 and ref = K1 = 1 everywhere, except at pixel 50.
        Rows rows;
        rows.k1 = 1, rows.l0 = 1;
        struct Case {
            std::string name;
            float l0At50, l3At50;
        };
        // At pixel 50 the first case gives now = 1 + 1 - 2 = 0 and ref = 1 - 2 = -1. The second
        // gives now = 2 + 1 - 1 = 2 and ref = 1 - 1 = 0. Zero itself therefore counts as not
        // positive, and a good measurement polynomial does not rescue a zero reference.
        const Case cases[] = {{"measurement polynomial exactly 0", 1.0f, -2.0f},
                              {"reference polynomial exactly 0", 2.0f, -1.0f}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Tables t = MakeTables(rows);
            t.cubic[0][50] = c.l0At50;
            t.cubic[3][50] = c.l3At50;
            float values[kPixels];
            for (float& v : values) v = 7.0f;
            EXPECT_EQ(form.apply(values, Conditions(0, 0, 0), Conditions(0, 0, 1),
                                           Conditions(0, 0, 1), t.linear, t.cubic),
                      0);
            // Pixels before the stop keep their doubled value and pixel 50 and later ones stay as
            // they were. Since 50 is not a multiple of 4, a form that handles pixels in groups of
            // four or more still has to stop inside a group.
            for (int i = 0; i < kPixels; ++i) EXPECT_EQ(values[i], i < 50 ? 14.0f : 7.0f) << i;
        }
    }
}

// The fast form gives the reference's bits on the plausible instrument's
// conditions, with a NaN coefficient (NaN results, whose bits the fast form
// takes from the reference) and where the factor stops part-way.
TEST(ApplyConditionFactor, FastFormGivesTheReferenceBits) {
    struct Case {
        const char* name;
        int pixel;
        float cubicConstant;  // L3 at that pixel
    };
    const Case cases[] = {{"plausible", 0, 0.7f}, {"NaN coefficient", 33, std::nanf("")},
                          {"stops at pixel 90", 90, -1e6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = spektrel_test::MakeMeasurement();
        // The constant enters both polynomials at this pixel, so -1e6 is meant to pull them below
        // zero there, while a NaN makes them both NaN.
        m->instrument.cubicCoefficients[3][c.pixel] = c.cubicConstant;
        const ConditionSet& referenceTime = m->calibration.referenceConditions1;
        ConditionSet measurement = referenceTime;
        // This one set is passed as both measurement and recorded conditions, so the excess e is 0
        // and the K2 factor is 1.
        spektrel_test::SetConditions(measurement, 26.0f, 11060.0f, 10975.0f);
        float reference[kPixels];
        float fast[kPixels];
        std::memcpy(reference, m->calibration.referenceSignal1, sizeof reference);
        std::memcpy(fast, m->calibration.referenceSignal1, sizeof fast);
        const int referenceResult =
            ApplyConditionFactorReference(reference, referenceTime, measurement, measurement,
                                          m->instrument.linearCoefficients,
                                          m->instrument.cubicCoefficients);
        const int fastResult = ApplyConditionFactorFast(fast, referenceTime, measurement,
                                                        measurement, m->instrument.linearCoefficients,
                                                        m->instrument.cubicCoefficients);
        EXPECT_EQ(fastResult, referenceResult);
        // A NaN constant compares false here and so expects 1. The factor must not treat a NaN
        // polynomial as a stop: a test such as p <= 0 lets it through, while its negated
        // counterpart !(p > 0) would not.
        EXPECT_EQ(referenceResult, c.cubicConstant < 0.0f ? 0 : 1);
        // Comparing bytes also covers NaN results, which never compare equal as floats, and the
        // pixels after the stop, which both forms must leave alike.
        EXPECT_EQ(std::memcmp(fast, reference, sizeof fast), 0);
    }
}

// Holds tables that double a signal at every pixel, two different references and one set of
// offsets. The inputs are small multiples of 1/8, so doubling and adding them is exact and the
// tests can compare floats for equality.
class CompensateReferenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Rows doubling;  // now = 1 + 1, ref = 1
        doubling.k1 = 1, doubling.l0 = 1;
        tables = MakeTables(doubling);
        for (int i = 0; i < kPixels; ++i) {
            reference1[i] = 100.0f + i;
            reference2[i] = 50.0f + 0.5f * i;
            offsets[i] = 0.125f * i;
            // The delta arrays are global and outlive a test, so they are set again each time. The
            // values -1 and -2 do not arise from the compensations tested here, which makes an
            // array that was not written easy to recognise.
            spektrel::signalDelta[i] = -1.0f;
            spektrel::offsetDelta[i] = -2.0f;
        }
        std::memset(compensated, 0x5A, sizeof compensated);
    }

    // Passes the measurement as the recorded conditions too, so there is no excess term, and hands
    // over both offset outputs whatever the mode. Tests that change tables or measurement must do
    // so before calling it.
    int Compensate(int mode, float* out, const float* reference) {
        return CompensateReference(out, reference, referenceTime, measurement, measurement, mode,
                                   tables.linear, tables.cubic, offsets, compensated[0],
                                   compensated[1]);
    }

    Tables tables;
    ConditionSet referenceTime = Conditions(0, 0, 0);
    ConditionSet measurement = Conditions(0, 0, 1);
    float reference1[kPixels], reference2[kPixels], offsets[kPixels];
    float compensated[2][kPixels];
};

TEST_F(CompensateReferenceTest, SecondReferenceTakesTheAbsoluteChangeOfTheFirst) {
    float out1[kPixels], out2[kPixels];
    // This call has to come first, because it fills the two delta arrays that the second mode
    // reads. With a factor of 2 the change equals the input: at pixel 10, 110 becomes 220 and
    // signalDelta is 110.
    ASSERT_EQ(Compensate(spektrel::COMPENSATE_FIRST_REFERENCE, out1, reference1), 1);
    for (int i = 0; i < kPixels; ++i) {
        EXPECT_EQ(out1[i], 2.0f * reference1[i]);
        EXPECT_EQ(spektrel::signalDelta[i], reference1[i]);
        EXPECT_EQ(compensated[0][i], 2.0f * offsets[i]);
        EXPECT_EQ(spektrel::offsetDelta[i], offsets[i]);
    }
    ASSERT_EQ(Compensate(spektrel::COMPENSATE_SECOND_REFERENCE, out2, reference2), 1);
    for (int i = 0; i < kPixels; ++i) {
        // The second reference is shifted by the change of the first, not scaled by the factor. At
        // pixel 10 this gives 55 + 110 = 165, where scaling would give 110.
        EXPECT_EQ(out2[i], reference1[i] + reference2[i]);
        // Both modes receive the same offsets, so the stored change equals the offset itself. At
        // pixel 8 that is 1 + 1 = 2.
        EXPECT_EQ(compensated[1][i], offsets[i] + offsets[i]);
    }
}

TEST_F(CompensateReferenceTest, EqualConditionsLeaveBothReferencesAlone) {
    // Without the cubic term now and ref are both exactly 1. The stored change is then exactly 0,
    // and no tolerance is needed.
    measurement = referenceTime;
    float out1[kPixels], out2[kPixels];
    ASSERT_EQ(Compensate(spektrel::COMPENSATE_FIRST_REFERENCE, out1, reference1), 1);
    ASSERT_EQ(Compensate(spektrel::COMPENSATE_SECOND_REFERENCE, out2, reference2), 1);
    for (int i = 0; i < kPixels; ++i) {
        EXPECT_EQ(spektrel::signalDelta[i], 0.0f);
        EXPECT_EQ(out2[i], reference2[i]);
    }
}

TEST_F(CompensateReferenceTest, FailedFactorKeepsTheOldOffsetDelta) {
    tables.cubic[3][10] = -2.0f;  // measurement polynomial 0 at pixel 10
    float out[kPixels];
    EXPECT_EQ(Compensate(spektrel::COMPENSATE_FIRST_REFERENCE, out, reference1), 0);
    for (int i = 0; i < kPixels; ++i) {
        // The output starts as a copy of the reference and is scaled in ascending order until the
        // factor stops, so a result of 0 does not mean that the output is untouched. At pixel 9 it
        // holds 218, at pixel 10 still 110.
        EXPECT_EQ(out[i], i < 10 ? 2.0f * reference1[i] : reference1[i]) << i;
        // offsetDelta is replaced only once the factor has succeeded for all pixels, so after a
        // failure it still belongs to an earlier call.
        EXPECT_EQ(spektrel::offsetDelta[i], -2.0f) << i;
    }
}

TEST_F(CompensateReferenceTest, MissingArraysOrUnknownModeWriteNothing) {
    float out[kPixels];
    // The byte patterns in out and compensated are saved, so that a later comparison reveals even
    // a single write made before the arguments were checked.
    std::memset(out, 0x33, sizeof out);
    float untouchedOut[kPixels];
    std::memcpy(untouchedOut, out, sizeof out);
    float untouchedCompensated[2][kPixels];
    std::memcpy(untouchedCompensated, compensated, sizeof compensated);
    const auto* linear = tables.linear;
    const auto* cubic = tables.cubic;
    const int first = spektrel::COMPENSATE_FIRST_REFERENCE;
    const int second = spektrel::COMPENSATE_SECOND_REFERENCE;
    const ConditionSet& a = referenceTime;
    const ConditionSet& b = measurement;
    // Each call breaks one argument and leaves the rest valid, so a result of 0 can be traced to
    // that argument alone.
    EXPECT_EQ(CompensateReference(out, nullptr, a, b, b, first, linear, cubic, offsets,
                                  compensated[0], compensated[1]), 0);
    EXPECT_EQ(CompensateReference(out, reference1, a, b, b, first, nullptr, cubic, offsets,
                                  compensated[0], compensated[1]), 0);
    EXPECT_EQ(CompensateReference(out, reference1, a, b, b, first, linear, cubic, nullptr,
                                  compensated[0], compensated[1]), 0);
    EXPECT_EQ(CompensateReference(out, reference1, a, b, b, first, linear, cubic, offsets,
                                  nullptr, compensated[1]), 0);
    // Which offset output is required depends on the mode: the first mode needs the first array,
    // and this one needs the second.
    EXPECT_EQ(CompensateReference(out, reference1, a, b, b, second, linear, cubic, offsets,
                                  compensated[0], nullptr), 0);
    EXPECT_EQ(CompensateReference(out, reference1, a, b, b, 3, linear, cubic, offsets,
                                  compensated[0], compensated[1]), 0);
    EXPECT_EQ(std::memcmp(out, untouchedOut, sizeof out), 0);
    EXPECT_EQ(std::memcmp(compensated, untouchedCompensated, sizeof compensated), 0);
    for (int i = 0; i < kPixels; ++i) EXPECT_EQ(spektrel::signalDelta[i], -1.0f);
}

}  // namespace
