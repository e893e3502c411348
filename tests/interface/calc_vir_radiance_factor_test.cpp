/*
 * Tests the exported _CalcVirRadianceFactor: the codes it gives for missing pointers and unknown
 * ids, their precedence, and the floor of -0.02 it puts under the values from
 * ComputeVirtualRadianceFactor. The fixture loads the illuminant table and fills the output with a
 * marker value, so a failing call can be shown to have written nothing. Tests that need an empty
 * registry replace the shared one themselves, and TearDown restores it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "colorimetry/illuminant_registry.h"
#include "fluorescence/virtual_radiance_factor.h"
#include "spektrel.h"

namespace spektrel {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A measurement the export can work with, a loaded registry, and an output
// filled with a recognisable pattern; the registry is shared by every test of
// this program, so it is put back as found.
class CalcVirRadianceFactorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The registry must be saved before loading, or TearDown would put back the loaded state.
        savedRegistry = illuminantRegistry;
        _LoadIlluminantTable();
        for (int k = 0; k < SPEKTREL_GRID_POINTS; ++k) {
            // The two factor curves would meet at k = 6.67 and the reference lines at k = 17.14,
            // both between grid points, so the two conditions differ at every point.
            input.preRadFactor1[k] = 0.5f + 0.01f * k;
            input.preRadFactor2[k] = 0.6f - 0.005f * k;
            input.reference1[k] = 40.0f + 2.0f * k;
            input.reference2[k] = 100.0f - 1.5f * k;
        }
        for (float& value : output) value = 777.0f;
    }
    void TearDown() override { illuminantRegistry = savedRegistry; }

    bool OutputUntouched() const {
        for (float value : output) {
            // An exact comparison works because 777 has an exact float representation and is only
            // stored, not computed.
            if (value != 777.0f) return false;
        }
        return true;
    }

    IlluminantRegistry savedRegistry{};
    PreRadFactorResult input{};
    float output[SPEKTREL_SPECTRUM_BANDS];
};

TEST_F(CalcVirRadianceFactorTest, BeforeTheTableIsLoadedNoIlluminantIsKnown) {
    // Undoes the load done in SetUp.
    illuminantRegistry = {nullptr, 0};
    // The list mixes ids that are known once the table is loaded, such as 0 and 13, with 22 and
    // -1, which are not.
    for (int32_t id : {0, 3, 13, 14, 23, 160, 161, 255, 22, -1}) {
        EXPECT_EQ(_CalcVirRadianceFactor(&input, output, id), CALIB_ERR_ILLUMINANT) << id;
        EXPECT_TRUE(OutputUntouched()) << id;
    }
}

TEST_F(CalcVirRadianceFactorTest, FailuresLeaveTheOutputUntouched) {
    struct Case {
        const char* what;
        bool withInput;
        bool loaded;
        int32_t id;
        ResultCode code;
    } cases[] = {
        {"id not in the table", true, true, 22, CALIB_ERR_ILLUMINANT},
        {"missing input", false, true, 0, CALIB_ERR_FLUORESCENCE},
        {"missing input wins over an unknown id", false, true, 22, CALIB_ERR_FLUORESCENCE},
        {"missing input wins over an empty registry", false, false, 0, CALIB_ERR_FLUORESCENCE},
    };
    for (const Case& c : cases) {
        // Each case sets up the registry anew, so the order of the cases does not matter.
        if (c.loaded) {
            _LoadIlluminantTable();
        } else {
            illuminantRegistry = {nullptr, 0};
        }
        EXPECT_EQ(_CalcVirRadianceFactor(c.withInput ? &input : nullptr, output, c.id), c.code) << c.what;
        EXPECT_TRUE(OutputUntouched()) << c.what;
    }
}

TEST_F(CalcVirRadianceFactorTest, MissingOutputIsRefusedBeforeAnyStep) {
    EXPECT_EQ(_CalcVirRadianceFactor(&input, nullptr, 0), CALIB_ERR_FLUORESCENCE);
    // Id 22 alone would give the illuminant code, so this shows that the output pointer is checked
    // before the id.
    EXPECT_EQ(_CalcVirRadianceFactor(&input, nullptr, 22), CALIB_ERR_FLUORESCENCE);
    EXPECT_EQ(_CalcVirRadianceFactor(nullptr, nullptr, 0), CALIB_ERR_FLUORESCENCE);
    illuminantRegistry = {nullptr, 0};
    EXPECT_EQ(_CalcVirRadianceFactor(&input, nullptr, 0), CALIB_ERR_FLUORESCENCE);
}

// Identical measurements come back as measured at 380, 390 and 620 to 720 nm,
// which lets the floor be checked value by value.
TEST_F(CalcVirRadianceFactorTest, RaisesValuesBelowTheFloorOnly) {
    struct Case {
        int band;
        float measured;
        float returned;
    } cases[] = {
        {0, -0.5f, -0.02f},  {1, -0.01f, -0.01f},     {24, 1.3f, 1.3f},         {25, kNaN, kNaN},
        {26, -kInfinity, -0.02f}, {27, -0.02f, -0.02f}, {28, -0.0200001f, -0.02f}, {29, -0.0f, -0.0f},
    };
    // Band 0 is 380 nm but the grid starts at 360 nm, hence the 2: band 24 is written at grid
    // point 26, which is 620 nm.
    for (const Case& c : cases) input.preRadFactor1[c.band + 2] = c.measured;
    // The copy must follow the loop above so that both conditions hold the special values.
    std::memcpy(input.preRadFactor2, input.preRadFactor1, sizeof input.preRadFactor1);
    PreRadFactorResult before = input;

    float computed[SPEKTREL_SPECTRUM_BANDS];
    // The direct call gives the values without the floor, as the reference for the bands not
    // listed in the cases.
    ASSERT_EQ(ComputeVirtualRadianceFactor(&input, computed, SPEKTREL_ILLUMINANT_D65), RESULT_OK);
    ASSERT_EQ(_CalcVirRadianceFactor(&input, output, SPEKTREL_ILLUMINANT_D65), RESULT_OK);
    // Comparing bytes works even though the input holds a not-a-number, which would be unequal to
    // itself as a float.
    EXPECT_EQ(std::memcmp(&before, &input, sizeof input), 0);

    bool checked[SPEKTREL_SPECTRUM_BANDS] = {};
    for (const Case& c : cases) {
        checked[c.band] = true;
        if (std::isnan(c.returned)) {
            // A not-a-number passes the floor, but its bit pattern is not pinned.
            EXPECT_TRUE(std::isnan(output[c.band])) << "band " << c.band;
        } else {
            // Bitwise, so that -0 is seen to stay -0.
            EXPECT_EQ(std::memcmp(&output[c.band], &c.returned, sizeof(float)), 0)
                << "band " << c.band << ": " << output[c.band];
        }
    }
    for (int i = 0; i < SPEKTREL_SPECTRUM_BANDS; ++i) {
        if (!checked[i]) {
            // Bands outside the list must match the direct result exactly, so the floor may not
            // alter values above it.
            EXPECT_EQ(output[i], computed[i]) << i;
        }
    }
}

}  // namespace
}  // namespace spektrel
