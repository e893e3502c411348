/*
 * Registers user illuminants through _RegUserIlluminant and checks which global tables change, and
 * to what values. Those tables are shared by the whole process, so the fixture takes a snapshot
 * before each test and puts it back afterwards. The tests use the same snapshot type to prove that
 * a rejected offer wrote nothing and that a registration matches a direct BuildUserWeightTables
 * call. Colour is then computed through _SpectrumToColor, to show that the registered tables are
 * the ones used.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "builtin_tables.h"
#include "colorimetry/user_illuminant.h"
#include "colorimetry/user_weight_tables.h"
#include "spektrel.h"

namespace spektrel {
namespace {

// Everything the registration writes, byte for byte.
struct UserIlluminantState {
    IlluminantSpd record;
    double weights[2][kWeightCount];
    double whitePoints[2][3];
    float grid5nm[kIlluminantSampleCount];
    float grid1nm[kDistributionSampleCount];
    float distribution[kDistributionSampleCount];

    // Each copy length is the size of the global array, so every member must keep the same element
    // type and dimensions as its global; a larger global would write past the member.
    static UserIlluminantState Capture() {
        UserIlluminantState state;
        state.record = illuminantTable[SPEKTREL_ILLUMINANT_USER];
        std::memcpy(state.weights, userWeights, sizeof userWeights);
        std::memcpy(state.whitePoints, userWhitePoints, sizeof userWhitePoints);
        std::memcpy(state.grid5nm, illuminantWavelengths5nm, sizeof illuminantWavelengths5nm);
        std::memcpy(state.grid1nm, wavelengths1nm, sizeof wavelengths1nm);
        std::memcpy(state.distribution, userDistribution1nm, sizeof userDistribution1nm);
        return state;
    }
    void Restore() const {
        illuminantTable[SPEKTREL_ILLUMINANT_USER] = record;
        std::memcpy(userWeights, weights, sizeof userWeights);
        std::memcpy(userWhitePoints, whitePoints, sizeof userWhitePoints);
        std::memcpy(illuminantWavelengths5nm, grid5nm, sizeof illuminantWavelengths5nm);
        std::memcpy(wavelengths1nm, grid1nm, sizeof wavelengths1nm);
        std::memcpy(userDistribution1nm, distribution, sizeof userDistribution1nm);
    }
    // Compares bits, not numbers: 0.0 and -0.0 count as different, while a NaN equals an identical
    // NaN. Even a change in the last bit of one weight fails the test.
    bool operator==(const UserIlluminantState& other) const {
        return std::memcmp(&record, &other.record, sizeof record) == 0 &&
               std::memcmp(weights, other.weights, sizeof weights) == 0 &&
               std::memcmp(whitePoints, other.whitePoints, sizeof whitePoints) == 0 &&
               std::memcmp(grid5nm, other.grid5nm, sizeof grid5nm) == 0 &&
               std::memcmp(grid1nm, other.grid1nm, sizeof grid1nm) == 0 &&
               std::memcmp(distribution, other.distribution, sizeof distribution) == 0;
    }
};

// Leaves illuminant 14 as the other tests of this program expect to find it.
class RegUserIlluminantTest : public ::testing::Test {
protected:
    // A failed ASSERT only leaves the test body, so TearDown still runs and the next test starts
    // from the saved tables.
    void SetUp() override { saved_ = UserIlluminantState::Capture(); }
    void TearDown() override { saved_.Restore(); }

    // A built-in record offered by the host as its user illuminant.
    static IlluminantSpd AsUserRecord(int tableIndex) {
        // Works on a copy, because changing the id in place would damage the built-in table entry.
        // Only the id changes; the power values stay those of the source.
        IlluminantSpd record = illuminantTable[tableIndex];
        record.id = SPEKTREL_ILLUMINANT_USER;
        return record;
    }

private:
    UserIlluminantState saved_;
};

TEST_F(RegUserIlluminantTest, RejectedOffersChangeNothing) {
    // Illuminant A goes in first and D65 is offered below, so a rejected offer that was stored
    // anyway would show up as different bytes.
    const IlluminantSpd installed = AsUserRecord(SPEKTREL_ILLUMINANT_A);
    ASSERT_EQ(RESULT_OK, _RegUserIlluminant(&installed));
    const UserIlluminantState before = UserIlluminantState::Capture();

    EXPECT_EQ(CALCOLOR_ERR_ARGUMENT, _RegUserIlluminant(nullptr));
    EXPECT_TRUE(before == UserIlluminantState::Capture());
    // 13 and 15 are the neighbours of the accepted id 14, so a check that is off by one fails
    // here; -14 catches a check that ignores the sign.
    for (int32_t id : {13, 15, 0, -14, 255}) {
        IlluminantSpd offered = AsUserRecord(SPEKTREL_ILLUMINANT_D65);
        offered.id = id;
        EXPECT_EQ(CALCOLOR_ERR_UNSUPPORTED, _RegUserIlluminant(&offered)) << "id " << id;
        EXPECT_TRUE(before == UserIlluminantState::Capture()) << "id " << id;
    }
}

TEST_F(RegUserIlluminantTest, InstallsTheDistributionAndItsTables) {
    const IlluminantSpd offered = AsUserRecord(SPEKTREL_ILLUMINANT_D65);
    // A second copy of the caller's record, to show that registration only reads what it is given.
    const IlluminantSpd untouched = offered;
    ASSERT_EQ(RESULT_OK, _RegUserIlluminant(&offered));
    EXPECT_EQ(0, std::memcmp(&untouched, &offered, sizeof offered));

    const IlluminantSpd& userRecord = illuminantTable[SPEKTREL_ILLUMINANT_USER];
    EXPECT_EQ(SPEKTREL_ILLUMINANT_USER, userRecord.id);
    EXPECT_EQ(0, std::memcmp(offered.power, userRecord.power, sizeof offered.power));
    const UserIlluminantState registered = UserIlluminantState::Capture();

    // The tables are what the build makes of that distribution.
    const double zeroWeights[2][kWeightCount] = {};
    // Without this wipe the comparison below would pass even if the build wrote no weights. White
    // points, grids and distribution are not cleared, so for them it only shows that a second
    // build leaves the same bytes.
    std::memcpy(userWeights, zeroWeights, sizeof userWeights);
    ASSERT_EQ(1, BuildUserWeightTables(&offered));
    EXPECT_TRUE(registered == UserIlluminantState::Capture());
}

TEST_F(RegUserIlluminantTest, ColourWithIlluminant14FollowsTheRegisteredDistribution) {
    struct Case {
        int source;
        int32_t observer;
        double publishedWhitePoint[3];
        // The built-in D65 tables rest on linear interpolation of the 5 nm
        // values, the user tables on cubic interpolation: Zn moves by 0.02.
        double tolerance;
    };
    // The observer also serves as the row index into userWhitePoints below, so it must be 0 or 1.
    // Each case registers again and replaces the tables of the case before.
    const Case cases[] = {
        {SPEKTREL_ILLUMINANT_D65, OBSERVER_2_DEGREE, {95.047, 100.0, 108.883}, 0.03},
        {SPEKTREL_ILLUMINANT_D65, OBSERVER_10_DEGREE, {94.811, 100.0, 107.304}, 0.03},
        {SPEKTREL_ILLUMINANT_A, OBSERVER_2_DEGREE, {109.850, 100.0, 35.585}, 0.002},
        {SPEKTREL_ILLUMINANT_A, OBSERVER_10_DEGREE, {111.144, 100.0, 35.200}, 0.002},
    };
    Spectrum36 perfectDiffuser;
    // With a reflectance of 1 in every band, each of X, Y and Z is just the sum of its weights,
    // which is the white point.
    for (float& value : perfectDiffuser) value = 1.0f;
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::Message() << "illuminant " << test.source << ", observer "
                                          << test.observer);
        const IlluminantSpd offered = AsUserRecord(test.source);
        ASSERT_EQ(RESULT_OK, _RegUserIlluminant(&offered));
        ColorRequest request = {COLOR_XYZ, test.observer, SPEKTREL_ILLUMINANT_USER, 0.0f, 0.0f, 0.0f};
        ASSERT_EQ(RESULT_OK, _SpectrumToColor(perfectDiffuser, &request));
        const float xyz[3] = {request.value1, request.value2, request.value3};
        for (int c = 0; c < 3; ++c) {
            // A perfect diffuser adds up the weights in node order, exactly
            // as the white point of the registered table was summed.
            EXPECT_EQ(static_cast<float>(userWhitePoints[test.observer][c]), xyz[c]);
            // The exact check above only ties the result to the registered table; this one ties it
            // to published values. For D65 and the 2 degree observer, Z may lie between about
            // 108.853 and 108.913; for A it may move only 0.002 from 35.585.
            EXPECT_NEAR(test.publishedWhitePoint[c], xyz[c], test.tolerance);
        }
    }
}

TEST_F(RegUserIlluminantTest, AllZeroDistributionIsAcceptedAndClearsTheTables) {
    // Fills the tables with non-zero values first, so that the zeros found later must come from
    // the second registration and not from an earlier state.
    const IlluminantSpd installed = AsUserRecord(SPEKTREL_ILLUMINANT_A);
    ASSERT_EQ(RESULT_OK, _RegUserIlluminant(&installed));
    IlluminantSpd allZero = {SPEKTREL_ILLUMINANT_USER, {}};
    EXPECT_EQ(RESULT_OK, _RegUserIlluminant(&allZero));
    const double zeroWeights[2][kWeightCount] = {};
    const double zeroWhitePoints[2][3] = {};
    // A byte comparison with positive zeros also fails on NaN, which dividing by a zero sum would
    // produce.
    EXPECT_EQ(0, std::memcmp(zeroWeights, userWeights, sizeof userWeights));
    EXPECT_EQ(0, std::memcmp(zeroWhitePoints, userWhitePoints, sizeof userWhitePoints));
}

}  // namespace
}  // namespace spektrel
