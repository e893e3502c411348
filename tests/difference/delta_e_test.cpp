/*
 * Checks the colour difference entry point _CalcDeltaE for formulas 0 to 4, and two of its
 * building blocks, DeltaECmc and HuePrime, directly. Most cases go through RunDeltaE, which fills
 * the result with a marker before the call, so a test can tell a field that was written from one
 * that was left alone. Expected totals come from a table of published pairs or from colours chosen
 * so that the formula shrinks to a short expression. The later tests cover branch limits, failing
 * input and values that are not numbers.
 */
#include "difference/delta_e.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "spektrel.h"

namespace spektrel {
namespace {

// A colour difference cannot be negative, so this value cannot pass for a total. It is a whole
// number that float holds exactly, which lets the tests compare it with EXPECT_EQ.
constexpr float kUntouched = -12345.0f;
// The factors divide the lightness, chroma and hue terms in that order, so ones leave the plain
// formula.
const DeltaEFactors kUnitFactors = {1.0f, 1.0f, 1.0f};

struct Outcome {
    ResultCode code;
    DeltaEResult result;
};

// Passes the code and the result back together because some failures still write part of the
// result. Both colours are references whose addresses are taken, so this helper cannot express a
// missing colour; only the factors may be null.
Outcome RunDeltaE(const LabColor& sample, const LabColor& reference, int32_t formula,
                  const DeltaEFactors* factors) {
    Outcome outcome{};
    outcome.result = {kUntouched, kUntouched, kUntouched, kUntouched};
    outcome.code = _CalcDeltaE(&outcome.result, &sample, &reference, formula, factors);
    return outcome;
}

// Pairs from the published CIEDE2000 implementation test data, kL = kC
// = kH = 1. The pairs that sit exactly on the hue discontinuity (equal |b*|
// across the a* axis) are left out: there the published value depends on
// the last bit of a 180 degree comparison.
struct De2000Pair {
    LabColor first;
    LabColor second;
    double deltaE;
};

const std::vector<De2000Pair>& PublishedPairs() {
    // Built once, on the first call, and shared by reference between the tests. Neighbouring rows
    // straddle the hue discontinuity: against (2.49, -0.001), b = 0.0009 leaves the hues just
    // under 180 degrees apart and gives 7.1792, while 0.0011 puts them just over, which moves the
    // mean hue to the opposite side and gives 7.2195.
    static const std::vector<De2000Pair> pairs = {
        {{50.0f, 2.6772f, -79.7751f}, {50.0f, 0.0f, -82.7485f}, 2.0425},
        {{50.0f, 3.1571f, -77.2803f}, {50.0f, 0.0f, -82.7485f}, 2.8615},
        {{50.0f, 2.8361f, -74.0200f}, {50.0f, 0.0f, -82.7485f}, 3.4412},
        {{50.0f, -1.3802f, -84.2814f}, {50.0f, 0.0f, -82.7485f}, 1.0000},
        {{50.0f, -1.1848f, -84.8006f}, {50.0f, 0.0f, -82.7485f}, 1.0000},
        {{50.0f, -0.9009f, -85.5211f}, {50.0f, 0.0f, -82.7485f}, 1.0000},
        {{50.0f, 0.0f, 0.0f}, {50.0f, -1.0f, 2.0f}, 2.3669},
        {{50.0f, -1.0f, 2.0f}, {50.0f, 0.0f, 0.0f}, 2.3669},
        {{50.0f, 2.49f, -0.001f}, {50.0f, -2.49f, 0.0009f}, 7.1792},
        {{50.0f, 2.49f, -0.001f}, {50.0f, -2.49f, 0.0011f}, 7.2195},
        {{50.0f, 2.49f, -0.001f}, {50.0f, -2.49f, 0.0012f}, 7.2195},
        {{50.0f, -0.001f, 2.49f}, {50.0f, 0.0009f, -2.49f}, 4.8045},
        {{50.0f, -0.001f, 2.49f}, {50.0f, 0.0011f, -2.49f}, 4.7461},
        {{50.0f, 2.5f, 0.0f}, {50.0f, 0.0f, -2.5f}, 4.3065},
        {{50.0f, 2.5f, 0.0f}, {73.0f, 25.0f, -18.0f}, 27.1492},
        {{50.0f, 2.5f, 0.0f}, {61.0f, -5.0f, 29.0f}, 22.8977},
        {{50.0f, 2.5f, 0.0f}, {56.0f, -27.0f, -3.0f}, 31.9030},
        {{50.0f, 2.5f, 0.0f}, {58.0f, 24.0f, 15.0f}, 19.4535},
        {{50.0f, 2.5f, 0.0f}, {50.0f, 3.1736f, 0.5854f}, 1.0000},
        {{50.0f, 2.5f, 0.0f}, {50.0f, 3.2972f, 0.0f}, 1.0000},
        {{50.0f, 2.5f, 0.0f}, {50.0f, 1.8634f, 0.5757f}, 1.0000},
        {{50.0f, 2.5f, 0.0f}, {50.0f, 3.2592f, 0.3350f}, 1.0000},
        {{60.2574f, -34.0099f, 36.2677f}, {60.4626f, -34.1751f, 39.4387f}, 1.2644},
        {{63.0109f, -31.0961f, -5.8663f}, {62.8187f, -29.7946f, -4.0864f}, 1.2630},
        {{61.2901f, 3.7196f, -5.3901f}, {61.4292f, 2.2480f, -4.9620f}, 1.8731},
        {{35.0831f, -44.1164f, 3.7933f}, {35.0232f, -40.0716f, 1.5901f}, 1.8645},
        {{22.7233f, 20.0904f, -46.6940f}, {23.0331f, 14.9730f, -42.5619f}, 2.0373},
        {{36.4612f, 47.8580f, 18.3852f}, {36.2715f, 50.5065f, 21.2231f}, 1.4146},
        {{90.8027f, -2.0831f, 1.4410f}, {91.1528f, -1.6435f, 0.0447f}, 1.4441},
        {{90.9257f, -0.5406f, -0.9208f}, {88.6381f, -0.8985f, -0.7239f}, 1.5381},
        {{6.7747f, -0.2908f, -2.4247f}, {5.8714f, -0.0985f, -2.2286f}, 0.6377},
        {{2.0776f, 0.0795f, -1.1350f}, {0.9033f, -0.0636f, -0.5514f}, 0.9082},
    };
    return pairs;
}

TEST(CalcDeltaETest, Ciede2000ReproducesPublishedTestData) {
    for (const De2000Pair& pair : PublishedPairs()) {
        const Outcome outcome = RunDeltaE(pair.first, pair.second, DELTA_E_CIEDE2000, &kUnitFactors);
        ASSERT_EQ(outcome.code, RESULT_OK);
        // Published to four decimals; the float inputs move the fifth by far less.
        EXPECT_NEAR(outcome.result.dE, pair.deltaE, 6e-5)
            << pair.first.L << " " << pair.first.a << " " << pair.first.b << " vs " << pair.second.L
            << " " << pair.second.a << " " << pair.second.b;
    }
}

TEST(CalcDeltaETest, SwappingNegatesComponentsAndKeepsSymmetricTotals) {
    for (const De2000Pair& pair : PublishedPairs()) {
        // CMC and CIE94 are left out because they take their weights from the reference, so their
        // totals may change when the colours trade places.
        for (int32_t formula : {DELTA_E_CIE76, DELTA_E_CIEDE2000, DELTA_E_CIE76_ALT}) {
            const Outcome direct = RunDeltaE(pair.first, pair.second, formula, &kUnitFactors);
            const Outcome swapped = RunDeltaE(pair.second, pair.first, formula, &kUnitFactors);
            ASSERT_EQ(direct.code, RESULT_OK);
            ASSERT_EQ(swapped.code, RESULT_OK);
            // Exact equality asks that the arithmetic itself be symmetric, down to the last bit,
            // and not merely close.
            EXPECT_EQ(swapped.result.dE, direct.result.dE) << formula;
            // Where a component is zero this compares 0 with -0, which are equal in floating
            // point.
            EXPECT_EQ(swapped.result.dL, -direct.result.dL);
            EXPECT_EQ(swapped.result.da, -direct.result.da);
            EXPECT_EQ(swapped.result.db, -direct.result.db);
        }
    }
}

TEST(CalcDeltaETest, ComponentsArePlainLabDifferencesForEveryFormula) {
    // All six values are sums of powers of two, so the differences are exact in float and need no
    // tolerance: 62.5 - 50 = 12.5, -12.25 - 4.5 = -16.75 and 30.75 + 7.125 = 37.875.
    const LabColor sample = {62.5f, -12.25f, 30.75f};
    const LabColor reference = {50.0f, 4.5f, -7.125f};
    for (int32_t formula = 0; formula <= 4; ++formula) {
        const Outcome outcome = RunDeltaE(sample, reference, formula, &kUnitFactors);
        ASSERT_EQ(outcome.code, RESULT_OK) << formula;
        EXPECT_EQ(outcome.result.dL, 12.5f);
        EXPECT_EQ(outcome.result.da, -16.75f);
        EXPECT_EQ(outcome.result.db, 37.875f);
    }
}

TEST(CalcDeltaETest, IdenticalColoursGiveZeroEverywhere) {
    // The colours aim at places where a formula could divide by zero or change branch: a grey and
    // a black without chroma, L* = 12 below the CMC lightness limit of 16, L* = 16 right on it,
    // and (-5, -60), whose hue of about 265 degrees falls in the blue-purple range.
    const LabColor colours[] = {{50.0f, 0.0f, 0.0f},   {12.0f, 30.0f, -40.0f}, {16.0f, -5.0f, -60.0f},
                                {95.0f, 1.0f, 80.0f},  {0.0f, 0.0f, 0.0f},     {40.0f, 0.0f, 25.0f}};
    for (const LabColor& colour : colours) {
        for (int32_t formula = 0; formula <= 4; ++formula) {
            const Outcome outcome = RunDeltaE(colour, colour, formula, &kUnitFactors);
            ASSERT_EQ(outcome.code, RESULT_OK);
            EXPECT_EQ(outcome.result.dE, 0.0f) << formula << " L " << colour.L;
            EXPECT_EQ(outcome.result.dL, 0.0f);
            EXPECT_EQ(outcome.result.da, 0.0f);
            EXPECT_EQ(outcome.result.db, 0.0f);
        }
    }
}

TEST(CalcDeltaETest, EuclideanFormulasAgreeAndNeedNoFactors) {
    // The differences are 5, 3 and 4, so the squared distance is 25 + 9 + 16 = 50.
    const LabColor sample = {55.0f, 3.0f, 4.0f};
    const LabColor reference = {50.0f, 0.0f, 0.0f};
    const Outcome first = RunDeltaE(sample, reference, DELTA_E_CIE76, nullptr);
    const Outcome alternative = RunDeltaE(sample, reference, DELTA_E_CIE76_ALT, nullptr);
    ASSERT_EQ(first.code, RESULT_OK);
    ASSERT_EQ(alternative.code, RESULT_OK);
    EXPECT_FLOAT_EQ(first.result.dE, static_cast<float>(std::sqrt(50.0)));
    // The two formula numbers must give the same bits, so this is an exact comparison, repeated
    // below over the whole published table.
    EXPECT_EQ(alternative.result.dE, first.result.dE);
    for (const De2000Pair& pair : PublishedPairs()) {
        EXPECT_EQ(RunDeltaE(pair.first, pair.second, DELTA_E_CIE76_ALT, nullptr).result.dE,
                  RunDeltaE(pair.first, pair.second, DELTA_E_CIE76, nullptr).result.dE);
    }
}

TEST(CalcDeltaETest, OutOfRangeFormulaWritesComponentsButNotTotal) {
    const LabColor sample = {60.0f, 10.0f, -20.0f};
    const LabColor reference = {50.0f, 12.0f, -15.0f};
    // 5 and -1 are the nearest values outside the accepted range 0 to 4; the extremes would expose
    // a formula number that is used in arithmetic or as an index before it is checked.
    for (int32_t formula : {5, -1, 100, INT32_MIN, INT32_MAX}) {
        const Outcome outcome = RunDeltaE(sample, reference, formula, &kUnitFactors);
        EXPECT_EQ(outcome.code, CALCOLOR_ERR_ARGUMENT) << formula;
        // The components are filled in even though the call fails, so a caller has to look at the
        // code and cannot take a written dL as a sign of success.
        EXPECT_EQ(outcome.result.dE, kUntouched);
        EXPECT_EQ(outcome.result.dL, 10.0f);
        EXPECT_EQ(outcome.result.da, -2.0f);
        EXPECT_EQ(outcome.result.db, -5.0f);
    }
}

TEST(CalcDeltaETest, ParametricFormulasRequireFactors) {
    const LabColor sample = {60.0f, 10.0f, -20.0f};
    const LabColor reference = {50.0f, 12.0f, -15.0f};
    // These three divide by the factors, so a null pointer is an argument error for them, while
    // the Euclidean formulas accept it. As with an unknown formula, the components are still
    // written and the total is not.
    for (int32_t formula : {DELTA_E_CMC, DELTA_E_CIE94, DELTA_E_CIEDE2000}) {
        const Outcome outcome = RunDeltaE(sample, reference, formula, nullptr);
        EXPECT_EQ(outcome.code, CALCOLOR_ERR_ARGUMENT) << formula;
        EXPECT_EQ(outcome.result.dE, kUntouched);
        EXPECT_EQ(outcome.result.dL, 10.0f);
        EXPECT_EQ(outcome.result.da, -2.0f);
        EXPECT_EQ(outcome.result.db, -5.0f);
    }
}

TEST(CalcDeltaETest, MissingColoursOrResultWriteNothing) {
    const LabColor colour = {50.0f, 1.0f, 2.0f};
    DeltaEResult result = {kUntouched, kUntouched, kUntouched, kUntouched};
    // Called without RunDeltaE so that null can be passed. CIE76 needs no factors, which leaves
    // the missing pointer as the sole reason for the error. One result serves the calls, so a
    // write by either of the first two would show at the end.
    EXPECT_EQ(_CalcDeltaE(&result, nullptr, &colour, DELTA_E_CIE76, nullptr), CALCOLOR_ERR_ARGUMENT);
    EXPECT_EQ(_CalcDeltaE(&result, &colour, nullptr, DELTA_E_CIE76, nullptr), CALCOLOR_ERR_ARGUMENT);
    EXPECT_EQ(_CalcDeltaE(nullptr, &colour, &colour, DELTA_E_CIE76, nullptr), CALCOLOR_ERR_ARGUMENT);
    EXPECT_EQ(result.dE, kUntouched);
    EXPECT_EQ(result.dL, kUntouched);
    EXPECT_EQ(result.da, kUntouched);
    EXPECT_EQ(result.db, kUntouched);
}

// Against a neutral reference the CIE94 weights are 1 and the total is the
// Euclidean distance split into lightness and chroma; CMC keeps SC = SH =
// 0.638 and its lightness tolerance at L* = 50.
TEST(CalcDeltaETest, NeutralReferenceGivesClosedFormTotals) {
    const LabColor sample = {55.0f, 3.0f, 4.0f};
    const LabColor reference = {50.0f, 0.0f, 0.0f};
    const DeltaEFactors twoOne = {2.0f, 1.0f, 1.0f};
    // Lightness and chroma both differ by 5, because the chroma of (3, 4) is 5. With unit factors
    // the total is sqrt(25 + 25); a lightness factor of 2 halves the first term, giving sqrt(6.25
    // + 25) = 5.5902.
    EXPECT_FLOAT_EQ(RunDeltaE(sample, reference, DELTA_E_CIE94, &kUnitFactors).result.dE, 7.0710678f);
    EXPECT_FLOAT_EQ(RunDeltaE(sample, reference, DELTA_E_CIE94, &twoOne).result.dE, 5.5901699f);
    // The CMC lightness tolerance at L* = 50 is 0.040975 * 50 / (1 + 0.01765 * 50), about 1.0883.
    // The terms are then 5 / (2 * 1.0883) = 2.297 and 5 / 0.638 = 7.837, whose root sum of squares
    // is 8.167.
    EXPECT_FLOAT_EQ(RunDeltaE(sample, reference, DELTA_E_CMC, &twoOne).result.dE, 8.1667153f);
    EXPECT_FLOAT_EQ(RunDeltaE(sample, reference, DELTA_E_CMC, &kUnitFactors).result.dE, 9.0843652f);
}

// Chroma weights come from the reference alone, so a pure chroma difference
// weighs differently once the roles swap.
TEST(CalcDeltaETest, CmcAndCie94WeightByTheReference) {
    // Both colours have hue 0 and the same lightness, so the chroma term of 10 stands alone. The
    // CIE94 divisor is 1 + 0.045 * C: 2.35 for a reference chroma of 30 and 2.8 for 40, so the
    // same step reads as 4.26 one way and 3.57 the other.
    const LabColor lessChroma = {50.0f, 30.0f, 0.0f};
    const LabColor moreChroma = {50.0f, 40.0f, 0.0f};
    const auto cmcChromaTolerance = [](double chroma) {
        return 0.0638 * chroma / (1.0 + 0.0131 * chroma) + 0.638;
    };
    EXPECT_FLOAT_EQ(RunDeltaE(moreChroma, lessChroma, DELTA_E_CIE94, &kUnitFactors).result.dE,
                    static_cast<float>(10.0 / 2.35));
    EXPECT_FLOAT_EQ(RunDeltaE(lessChroma, moreChroma, DELTA_E_CIE94, &kUnitFactors).result.dE,
                    static_cast<float>(10.0 / 2.8));
    EXPECT_FLOAT_EQ(RunDeltaE(moreChroma, lessChroma, DELTA_E_CMC, &kUnitFactors).result.dE,
                    static_cast<float>(10.0 / cmcChromaTolerance(30.0)));
    EXPECT_FLOAT_EQ(RunDeltaE(lessChroma, moreChroma, DELTA_E_CMC, &kUnitFactors).result.dE,
                    static_cast<float>(10.0 / cmcChromaTolerance(40.0)));
}

TEST(CalcDeltaETest, CmcIgnoresTheThirdFactorTheOthersUseIt) {
    // Both chromas are 30 and the hues are 90 degrees apart, so lightness and chroma contribute
    // nothing to CMC and CIE94. What remains is the hue difference, whose square is 900 + 900 =
    // 1800.
    const LabColor sample = {50.0f, 0.0f, 30.0f};
    const LabColor reference = {50.0f, 30.0f, 0.0f};
    const DeltaEFactors hueWeighted = {1.0f, 1.0f, 2.0f};
    EXPECT_EQ(RunDeltaE(sample, reference, DELTA_E_CMC, &hueWeighted).result.dE,
              RunDeltaE(sample, reference, DELTA_E_CMC, &kUnitFactors).result.dE);
    // CIE94: a pure hue difference of sqrt(1800) over SH = 1 + 0.015 * 30.
    EXPECT_FLOAT_EQ(RunDeltaE(sample, reference, DELTA_E_CIE94, &kUnitFactors).result.dE,
                    static_cast<float>(std::sqrt(1800.0) / 1.45));
    EXPECT_FLOAT_EQ(RunDeltaE(sample, reference, DELTA_E_CIE94, &hueWeighted).result.dE,
                    static_cast<float>(std::sqrt(1800.0) / 2.9));
    // Doubling the hue tolerance must lower the total; the amount is not checked here.
    EXPECT_LT(RunDeltaE(sample, reference, DELTA_E_CIEDE2000, &hueWeighted).result.dE,
              RunDeltaE(sample, reference, DELTA_E_CIEDE2000, &kUnitFactors).result.dE);
}

// A lightness-only difference reads SL straight off: dE = |dL| / SL.
TEST(CalcDeltaETest, CmcLightnessToleranceSwitchesBelowSixteen) {
    // The formula gives about 0.51123 at 16 and the constant used below 16 is 0.511. These are so
    // close that a wrong branch moves the total by only about 0.0009.
    const double toleranceAtSixteen = 0.040975 * 16.0 / (1.0 + 0.01765 * 16.0);
    const Outcome atSixteen =
        RunDeltaE({17.0f, 10.0f, 10.0f}, {16.0f, 10.0f, 10.0f}, DELTA_E_CMC, &kUnitFactors);
    ASSERT_EQ(atSixteen.code, RESULT_OK);
    EXPECT_FLOAT_EQ(atSixteen.result.dE, static_cast<float>(1.0 / toleranceAtSixteen));

    // The sample stays above 16 in both cases and only the reference crosses the limit, so a
    // branch chosen by the sample's lightness would fail here.
    const Outcome belowSixteen =
        RunDeltaE({16.5f, 10.0f, 10.0f}, {15.5f, 10.0f, 10.0f}, DELTA_E_CMC, &kUnitFactors);
    ASSERT_EQ(belowSixteen.code, RESULT_OK);
    EXPECT_FLOAT_EQ(belowSixteen.result.dE, static_cast<float>(1.0 / 0.511));
    // Confirms that the two branches differ by far more than the float comparison forgives;
    // otherwise the checks above could pass on the wrong branch.
    EXPECT_GT(std::fabs(1.0 / toleranceAtSixteen - 1.0 / 0.511), 1e-4);
}

// The blue-purple hue weighting covers 164 to 345 degrees, both ends included.
// With a pure hue difference of 1 the total is 1 / SH.
TEST(CalcDeltaETest, CmcHueWeightingBranchIncludesBothEnds) {
    constexpr double kPi = 3.141592653589793;
    const double chroma = 30.0;
    const double chromaPower = std::pow(chroma, 4.0);
    // For a chroma of 30 this is about 0.9988, so the hue term carries nearly its full weight and
    // a wrong branch is not blended away.
    const double blend = std::sqrt(chromaPower / (chromaPower + 1900.0));
    const double chromaTolerance = 0.0638 * chroma / (1.0 + 0.0131 * chroma) + 0.638;
    // SH is the chroma tolerance scaled by a mix of the hue term and 1, with the blend as the
    // share of the hue term.
    const auto inverseHueTolerance = [&](double hueTerm) {
        return 1.0 / (chromaTolerance * (blend * hueTerm + 1.0 - blend));
    };
    const auto insideTerm = [&](double hue) {
        return 0.56 + std::fabs(0.2 * std::cos((hue + 168.0) * kPi / 180.0));
    };
    const auto outsideTerm = [&](double hue) {
        return 0.36 + std::fabs(0.4 * std::cos((hue + 35.0) * kPi / 180.0));
    };
    struct Case {
        double hue;
        bool inside;
    };
    for (const Case& testCase : {Case{164.0, true}, Case{345.0, true}, Case{163.99, false},
                                 Case{345.01, false}, Case{250.0, true}, Case{20.0, false}}) {
        // Calling the CMC step with a ready-made hue puts the test exactly on 164 and 345. Going
        // through float a* and b* would round the angle to one side of the limit.
        const double lchReference[3] = {50.0, chroma, testCase.hue};
        double deltaE = 0.0;
        ASSERT_EQ(DeltaECmc(lchReference, 0.0, 0.0, 1.0, 1.0, 1.0, &deltaE), 1);
        const double expected = inverseHueTolerance(testCase.inside ? insideTerm(testCase.hue)
                                                                    : outsideTerm(testCase.hue));
        // The branches nearly meet at the limits: at 164 degrees the inside term is about 0.7366
        // and the outside term about 0.7382. Checking that the two totals are further apart than
        // 1e-4 proves that the match with the expected one picks out the branch.
        const double otherBranch = inverseHueTolerance(testCase.inside ? outsideTerm(testCase.hue)
                                                                       : insideTerm(testCase.hue));
        EXPECT_DOUBLE_EQ(deltaE, expected) << testCase.hue;
        EXPECT_GT(std::fabs(expected - otherBranch), 1e-4) << testCase.hue;
    }
}

TEST(CalcDeltaETest, CmcFailsWhenAWeightingFunctionVanishes) {
    // No colour has a negative chroma, but the step guards its divisions
    // whatever it is handed: here SC comes out negative.
    const double lchReference[3] = {50.0, -60.0, 10.0};
    // At chroma -60 the tolerance is -3.828 / 0.214 + 0.638, about -17.25. The step then returns 0
    // and leaves the output alone, so its caller must test the return value before reading the
    // total.
    double deltaE = kUntouched;
    EXPECT_EQ(DeltaECmc(lchReference, 1.0, 1.0, 1.0, 1.0, 1.0, &deltaE), 0);
    EXPECT_EQ(deltaE, kUntouched);
}

TEST(CalcDeltaETest, HuePrimeFollowsTheQuadrants) {
    struct Case {
        double a;
        double b;
        double hue;
    };
    // The angle is in degrees and runs from 0 up to 360, so the lower half plane must come out as
    // 225, 270 and 315 and not as the negative angles that atan2 gives. The origin has no
    // direction and is defined as 0.
    for (const Case& testCase :
         {Case{1.0, 0.0, 0.0}, Case{0.0, 1.0, 90.0}, Case{-1.0, 0.0, 180.0}, Case{0.0, -1.0, 270.0},
          Case{0.0, 0.0, 0.0}, Case{1.0, 1.0, 45.0}, Case{-1.0, 1.0, 135.0},
          Case{-1.0, -1.0, 225.0}, Case{1.0, -1.0, 315.0}}) {
        // -1 is outside the range of hues, so an output that was never written cannot match.
        double hue = -1.0;
        ASSERT_EQ(HuePrime(testCase.a, testCase.b, &hue), 1);
        EXPECT_NEAR(hue, testCase.hue, 1e-12) << testCase.a << " " << testCase.b;
    }
    double hue = 0.0;
    // A value that is not a number counts as success and is handed on as the hue; only a missing
    // output pointer returns 0.
    ASSERT_EQ(HuePrime(std::numeric_limits<double>::quiet_NaN(), 1.0, &hue), 1);
    EXPECT_TRUE(std::isnan(hue));
    ASSERT_EQ(HuePrime(1.0, std::numeric_limits<double>::quiet_NaN(), &hue), 1);
    EXPECT_TRUE(std::isnan(hue));
    EXPECT_EQ(HuePrime(1.0, 1.0, nullptr), 0);
}

TEST(CalcDeltaETest, NotANumberTravelsIntoTheTotal) {
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    const LabColor reference = {50.0f, 10.0f, 10.0f};
    // The first sample spoils chroma and hue, the second only lightness. Each is tried in both
    // roles because the reference also feeds the CMC and CIE94 weights.
    for (const LabColor& sample : {LabColor{50.0f, notANumber, 10.0f}, LabColor{notANumber, 1.0f, 2.0f}}) {
        for (int32_t formula = 0; formula <= 4; ++formula) {
            Outcome outcome = RunDeltaE(sample, reference, formula, &kUnitFactors);
            // The code stays RESULT_OK, so a caller who may pass such colours has to test the
            // total itself.
            EXPECT_EQ(outcome.code, RESULT_OK) << formula;
            EXPECT_TRUE(std::isnan(outcome.result.dE)) << formula;
            outcome = RunDeltaE(reference, sample, formula, &kUnitFactors);
            EXPECT_EQ(outcome.code, RESULT_OK) << formula;
            EXPECT_TRUE(std::isnan(outcome.result.dE)) << formula;
        }
    }
    const float infinity = std::numeric_limits<float>::infinity();
    for (int32_t formula = 0; formula <= 4; ++formula) {
        const Outcome outcome =
            RunDeltaE({50.0f, infinity, 0.0f}, {50.0f, -infinity, 1.0f}, formula, &kUnitFactors);
        // Infinite input may lead to a total or to a calculation error, depending on the formula;
        // the test fixes just that no other code comes back.
        EXPECT_TRUE(outcome.code == RESULT_OK || outcome.code == CALCOLOR_ERR_CALCULATION) << formula;
    }
}

}  // namespace
}  // namespace spektrel
