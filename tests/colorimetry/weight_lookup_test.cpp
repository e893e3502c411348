/*
 * Checks LookupWeightTable, which turns an illuminant id and an observer into two pointers, one to
 * weights and one to a white point, and returns 1 on success or 0 on failure. The expectations
 * compare addresses, so a pass shows that the caller gets the library's own table and not a copy
 * with equal numbers.
 */
#include "colorimetry/weight_lookup.h"

#include <gtest/gtest.h>

#include "builtin_tables.h"
#include "colorimetry/user_weight_tables.h"

namespace spektrel {
namespace {

TEST(WeightLookupTest, BuiltInIdsGiveTheirPairForEitherObserver) {
    for (int32_t id = 0; id < kBuiltInWeightedIlluminants; ++id) {
        for (int32_t observer : {0, 1}) {
            const double* weights = nullptr;
            const double* whitePoint = nullptr;
            ASSERT_EQ(LookupWeightTable(id, observer, &weights, &whitePoint), 1);
            EXPECT_EQ(weights, builtInWeights[id][observer]);
            EXPECT_EQ(whitePoint, builtInWhitePoints[id][observer]);
        }
    }
}

TEST(WeightLookupTest, AnyNonZeroObserverMeansTenDegreeAndNeverReachesPastThePair) {
    // The tables are indexed by observer 0 or 1, so 2 or -1 used directly would read outside the
    // pair. Each value here has to collapse to index 1.
    for (int32_t observer : {2, 7, -1, INT32_MIN, INT32_MAX}) {
        const double* weights = nullptr;
        const double* whitePoint = nullptr;
        ASSERT_EQ(LookupWeightTable(3, observer, &weights, &whitePoint), 1);
        EXPECT_EQ(weights, builtInWeights[3][1]);
        EXPECT_EQ(whitePoint, builtInWhitePoints[3][1]);
        ASSERT_EQ(LookupWeightTable(160, observer, &weights, &whitePoint), 1);
        EXPECT_EQ(weights, uvCutWeights[1]);
        ASSERT_EQ(LookupWeightTable(14, observer, &weights, &whitePoint), 1);
        EXPECT_EQ(weights, userWeights[1]);
    }
}

TEST(WeightLookupTest, UserAndUvCutTablesHaveTheirOwnPairs) {
    const double* weights = nullptr;
    const double* whitePoint = nullptr;
    ASSERT_EQ(LookupWeightTable(14, 0, &weights, &whitePoint), 1);
    EXPECT_EQ(weights, userWeights[0]);
    EXPECT_EQ(whitePoint, userWhitePoints[0]);
    ASSERT_EQ(LookupWeightTable(160, 0, &weights, &whitePoint), 1);
    EXPECT_EQ(weights, uvCutWeights[0]);
    EXPECT_EQ(whitePoint, uvCutWhitePoints[0]);
}

TEST(WeightLookupTest, IdsWithoutTablesAndMissingOutputFail) {
    const double* weights = nullptr;
    const double* whitePoint = nullptr;
    // 15 and 161 come right after the valid ids 14 and 160, so an off-by-one range check shows up
    // here.
    for (int32_t id : {161, 23, 240, 241, 255, 15, -1, INT32_MIN}) {
        EXPECT_EQ(LookupWeightTable(id, 0, &weights, &whitePoint), 0) << id;
    }
    EXPECT_EQ(LookupWeightTable(3, 0, nullptr, &whitePoint), 0);
}

}  // namespace
}  // namespace spektrel
