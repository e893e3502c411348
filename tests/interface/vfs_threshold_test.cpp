/*
 * Checks that the threshold a host sets is stored and read back, and that colour and density
 * results do not depend on it. The threshold outlives a test, so both tests set it back to 0.006
 * after use.
 */
#include "interface/vfs_threshold.h"

#include <gtest/gtest.h>

#include <cstring>

#include "spektrel.h"

namespace spektrel {
namespace {

TEST(VfsThresholdTest, StartsAtTheLoadValueAndStoresWhatTheHostSets) {
    // Holds only if no earlier test in the same process has left another threshold behind.
    EXPECT_EQ(CurrentVfsThreshold(), 0.006f);
    _SetVfsThreshold(1.0f);
    EXPECT_EQ(CurrentVfsThreshold(), 1.0f);
    _SetVfsThreshold(0.006f);
}

TEST(VfsThresholdTest, ChangesNoResult) {
    const float spectrum[SPEKTREL_SPECTRUM_BANDS] = {
        0.05f, 0.06f, 0.08f, 0.11f, 0.15f, 0.20f, 0.26f, 0.31f, 0.35f, 0.38f, 0.40f, 0.41f,
        0.42f, 0.43f, 0.45f, 0.48f, 0.52f, 0.57f, 0.62f, 0.66f, 0.70f, 0.72f, 0.74f, 0.75f,
        0.76f, 0.77f, 0.77f, 0.78f, 0.78f, 0.79f, 0.79f, 0.80f, 0.80f, 0.80f, 0.81f, 0.81f};
    ColorRequest before = {COLOR_LAB, OBSERVER_10_DEGREE, SPEKTREL_ILLUMINANT_D65, 0, 0, 0};
    // Zeroed so that the byte comparison below never meets leftover stack contents.
    DensityResult densitiesBefore = {};
    ASSERT_EQ(_SpectrumToColor(spectrum, &before), RESULT_OK);
    ASSERT_EQ(_SpectrumToDensity(spectrum, &densitiesBefore, 0), RESULT_OK);

    _SetVfsThreshold(1.0f);
    ColorRequest after = {COLOR_LAB, OBSERVER_10_DEGREE, SPEKTREL_ILLUMINANT_D65, 0, 0, 0};
    DensityResult densitiesAfter = {};
    ASSERT_EQ(_SpectrumToColor(spectrum, &after), RESULT_OK);
    ASSERT_EQ(_SpectrumToDensity(spectrum, &densitiesAfter, 0), RESULT_OK);
    _SetVfsThreshold(0.006f);

    // Compares bytes, so a change in the last bit of a float fails too.
    EXPECT_EQ(0, std::memcmp(&before, &after, sizeof before));
    EXPECT_EQ(0, std::memcmp(&densitiesBefore, &densitiesAfter, sizeof densitiesBefore));
}

}  // namespace
}  // namespace spektrel
