/*
 * Checks the in-place correction that sums s2 - s1 over one pixel range and subtracts that sum,
 * scaled by a coefficient per pixel, from both signals over a second range. The four indices are
 * the first and last pixels of the two ranges, ends included. Signals() supplies ramps with a
 * known difference, and an untouched set shows what changed.
 */
#include "pipeline/difference_band.h"

#include <gtest/gtest.h>

#include "pipeline/measurement_fixture.h"

namespace {

using spektrel::CorrectDifferenceBand;
using spektrel_test::kPixels;

struct BandArrays {
    float s1[kPixels];
    float s2[kPixels];
    float coefficient1[kPixels];
    float coefficient2[kPixels];
};

BandArrays Signals() {
    BandArrays arrays;
    for (int i = 0; i < kPixels; ++i) {
        arrays.s1[i] = 10.0f + i;
        arrays.s2[i] = 12.0f + 2.0f * i;  // s2 - s1 = 2 + i
        arrays.coefficient1[i] = 0.5f;
        arrays.coefficient2[i] = 0.25f;
    }
    return arrays;
}

TEST(CorrectDifferenceBand, SumsOneBandAndCorrectsAnother) {
    BandArrays a = Signals();
    const BandArrays before = Signals();
    const int32_t bandIndex[4] = {0, 1, 126, 127};
    ASSERT_EQ(CorrectDifferenceBand(a.s2, a.s1, a.coefficient2, a.coefficient1, bandIndex), 1);
    // 2 + 3 = 5, so at pixel 126 s1 goes from 136 to 133.5 and s2 from 264 to 262.75.
    const float bandSum = 2.0f + 3.0f;  // differences at pixels 0 and 1
    for (int k = 0; k < kPixels; ++k) {
        const bool corrected = k >= 126;
        EXPECT_EQ(a.s1[k], corrected ? before.s1[k] - 0.5f * bandSum : before.s1[k]) << k;
        EXPECT_EQ(a.s2[k], corrected ? before.s2[k] - 0.25f * bandSum : before.s2[k]) << k;
    }
}

TEST(CorrectDifferenceBand, ZeroCoefficientsChangeNothing) {
    BandArrays a = Signals();
    for (int k = 0; k < kPixels; ++k) a.coefficient1[k] = a.coefficient2[k] = 0.0f;
    const BandArrays before = a;
    // The sum over pixels 2 to 6 is 30, so only the zero coefficients can keep the signals
    // unchanged.
    const int32_t bandIndex[4] = {2, 6, 100, 127};
    ASSERT_EQ(CorrectDifferenceBand(a.s2, a.s1, a.coefficient2, a.coefficient1, bandIndex), 1);
    EXPECT_TRUE(spektrel_test::SameBytes(a, before));
}

TEST(CorrectDifferenceBand, IndicesOutOfOrderOrRangeChangeNothing) {
    // Valid indices rise strictly within 0 to 127. A range of one pixel and two ranges sharing
    // pixel 20 therefore fail as well.
    const int32_t invalid[][4] = {{0, 0, 5, 6},    {3, 2, 5, 6},     {1, 2, 3, 128},
                                  {-1, 2, 3, 4},   {10, 20, 20, 30}, {5, 4, 100, 120},
                                  {0, 1, 127, 127}, {200, 201, 202, 203}};
    for (const auto& bandIndex : invalid) {
        BandArrays a = Signals();
        const BandArrays before = Signals();
        EXPECT_EQ(CorrectDifferenceBand(a.s2, a.s1, a.coefficient2, a.coefficient1, bandIndex),
                  0)
            << bandIndex[0] << " " << bandIndex[1] << " " << bandIndex[2] << " " << bandIndex[3];
        EXPECT_TRUE(spektrel_test::SameBytes(a, before));
    }
}

}  // namespace
