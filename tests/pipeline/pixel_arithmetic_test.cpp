/*
 * Checks the four pixel-by-pixel operations: one writes a difference to a separate array, the
 * other three overwrite their first argument. They return 1 on success, and 0 without writing when
 * an array is missing.
 */
#include "pipeline/pixel_arithmetic.h"

#include <gtest/gtest.h>

#include "pipeline/measurement_fixture.h"

namespace {

using spektrel_test::kPixels;

struct Arrays {
    float a[kPixels];
    float b[kPixels];
};

Arrays Ramps() {
    Arrays arrays;
    for (int i = 0; i < kPixels; ++i) {
        // Quarter steps and whole numbers are exact in float, as are their differences and
        // products here, so the tests can compare exactly.
        arrays.a[i] = 0.25f * i;
        arrays.b[i] = 100.0f - i;
    }
    return arrays;
}

TEST(PixelArithmetic, EachOperationWorksPixelByPixel) {
    const Arrays in = Ramps();
    float out[kPixels];
    // Takes the first argument from the second: pixel 4 gives 96 - 1 = 95.
    ASSERT_EQ(spektrel::SubtractSignals(in.a, in.b, out), 1);
    for (int i = 0; i < kPixels; ++i) EXPECT_EQ(out[i], in.b[i] - in.a[i]);

    Arrays x = Ramps();
    ASSERT_EQ(spektrel::SubtractDark(x.b, in.a), 1);
    for (int i = 0; i < kPixels; ++i) EXPECT_EQ(x.b[i], in.b[i] - in.a[i]);

    x = Ramps();
    // The reverse order of SubtractSignals, second from first: pixel 4 gives 1 - 96 = -95.
    ASSERT_EQ(spektrel::SubtractPerPixel(x.a, in.b), 1);
    for (int i = 0; i < kPixels; ++i) EXPECT_EQ(x.a[i], in.a[i] - in.b[i]);

    x = Ramps();
    ASSERT_EQ(spektrel::MultiplyPerPixel(x.a, in.b), 1);
    for (int i = 0; i < kPixels; ++i) EXPECT_EQ(x.a[i], in.a[i] * in.b[i]);
}

TEST(PixelArithmetic, MissingArraysFailWithoutWriting) {
    Arrays x = Ramps();
    const Arrays in = Ramps();
    EXPECT_EQ(spektrel::SubtractSignals(nullptr, in.b, x.a), 0);
    EXPECT_EQ(spektrel::SubtractSignals(in.a, nullptr, x.a), 0);
    EXPECT_EQ(spektrel::SubtractSignals(in.a, in.b, nullptr), 0);
    EXPECT_EQ(spektrel::SubtractDark(x.a, nullptr), 0);
    EXPECT_EQ(spektrel::SubtractDark(nullptr, in.a), 0);
    EXPECT_EQ(spektrel::SubtractPerPixel(x.a, nullptr), 0);
    EXPECT_EQ(spektrel::MultiplyPerPixel(x.a, nullptr), 0);
    // x is the target wherever one is passed, so a single comparison covers all the calls.
    EXPECT_TRUE(spektrel_test::SameBytes(x, in));
}

}  // namespace
