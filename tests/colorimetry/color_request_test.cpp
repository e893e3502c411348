/*
 * Checks ComputeColor, which turns a 36-band spectrum and a request's three selectors into three
 * floats, and then ConvertColorSpace and ConvertSourceColor, called directly with given XYZ
 * values. Requests start with sentinel results, so a test can tell a stored value from an
 * untouched field, and failures are compared byte for byte with a copy taken before the call.
 * Illuminant ids 240 and 241 take the light-source path, while the other ids that succeed here
 * take the reflectance path. The ComputeColor tests share the process-wide user weight tables,
 * which the fixture saves and zeroes before a test and puts back afterwards. Expected values come
 * from stored tables, colour formulas worked out again in double precision, or fixed numbers.
 */
#include "colorimetry/color_request.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "builtin_tables.h"
#include "colorimetry/color_spaces.h"
#include "colorimetry/color_temperature.h"
#include "colorimetry/user_weight_tables.h"
#include "colorimetry/weight_lookup.h"
#include "spektrel.h"

namespace spektrel {
namespace {

// A value no computation produces, so that an untouched field shows.
constexpr float kSentinel = -12345.678f;

ColorRequest MakeRequest(int32_t colorSpace, int32_t observer, int32_t illuminant) {
    ColorRequest request;
    // Clears the whole struct, including fields not set below and any padding, because SameBytes
    // compares raw memory. Without this, leftover stack bytes could make two equal requests look
    // different.
    std::memset(&request, 0, sizeof request);
    request.colorSpace = colorSpace;
    request.observer = observer;
    request.illuminant = illuminant;
    request.value1 = kSentinel;
    request.value2 = kSentinel;
    request.value3 = kSentinel;
    return request;
}

// Compares the selectors, the results and any padding in one go. This is stricter than comparing
// floats by value: 0.0f and -0.0f would count as different here.
bool SameBytes(const ColorRequest& left, const ColorRequest& right) {
    return std::memcmp(&left, &right, sizeof left) == 0;
}

// Wraps the array in a struct so that a spectrum can be returned by value and copied into an array
// or list of spectra, which a plain C array does not allow.
struct Spectrum {
    float values[SPEKTREL_SPECTRUM_BANDS];
};

Spectrum Constant(float value) {
    Spectrum spectrum;
    for (float& band : spectrum.values) band = value;
    return spectrum;
}

// Reflectance with a soft bump, so that every colour space has a colour to show.
Spectrum Coloured() {
    Spectrum spectrum;
    for (int band = 0; band < SPEKTREL_SPECTRUM_BANDS; ++band) {
        const double nm = 380.0 + 10.0 * band;
        // Band 22 is 600 nm and gets the peak, 0.1 + 0.6 = 0.7. Band 28 is 660 nm, one width away,
        // and gets 0.1 + 0.6 / e, about 0.32. At 380 nm the bump has all but vanished, leaving
        // about 0.1.
        spectrum.values[band] = static_cast<float>(0.1 + 0.6 * std::exp(-std::pow((nm - 600.0) / 60.0, 2)));
    }
    return spectrum;
}

// Relative spectral power of a black body (Planck's law, c2 = 1.4388e-2 m K)
// on the 36 bands, 1 at 560 nm.
Spectrum BlackBody(double kelvin) {
    // The constant factor in front of Planck's law is left out because the division by the value
    // at 560 nm cancels it.
    auto radiance = [kelvin](double nm) {
        const double metres = nm * 1e-9;
        return 1.0 / (std::pow(metres, 5.0) * (std::exp(1.4388e-2 / (metres * kelvin)) - 1.0));
    };
    Spectrum spectrum;
    for (int band = 0; band < SPEKTREL_SPECTRUM_BANDS; ++band) {
        // Band 18 is 380 + 180 = 560 nm, so it divides a value by itself and comes out as 1.
        spectrum.values[band] = static_cast<float>(radiance(380.0 + 10.0 * band) / radiance(560.0));
    }
    return spectrum;
}

// The user illuminant as it is before any registration: zero tables. Other
// tests in this program may register one; the fixture restores their state.
class ColorRequestTest : public ::testing::Test {
protected:
    // The copies must come before the clearing, or TearDown would restore zeros. The sizes are
    // those of the saved arrays, so these must keep the same dimensions as the global tables.
    void SetUp() override {
        std::memcpy(savedWeights, userWeights, sizeof savedWeights);
        std::memcpy(savedWhitePoints, userWhitePoints, sizeof savedWhitePoints);
        std::memset(userWeights, 0, sizeof savedWeights);
        std::memset(userWhitePoints, 0, sizeof savedWhitePoints);
    }
    // GoogleTest runs this even when an ASSERT ends the test body early, so tables installed by a
    // test do not leak into the next one.
    void TearDown() override {
        std::memcpy(userWeights, savedWeights, sizeof savedWeights);
        std::memcpy(userWhitePoints, savedWhitePoints, sizeof savedWhitePoints);
    }
    // Runs a request that must succeed and checks that it left its selectors alone.
    ColorRequest Succeed(const Spectrum& spectrum, int32_t colorSpace, int32_t observer,
                     int32_t illuminant) {
        // Only EXPECT checks can be used here, because ASSERT returns without a value and this
        // method returns a request. After a failed call the caller therefore still gets a request,
        // possibly with the sentinels in it.
        ColorRequest request = MakeRequest(colorSpace, observer, illuminant);
        EXPECT_EQ(ComputeColor(spectrum.values, &request), RESULT_OK);
        EXPECT_EQ(request.colorSpace, colorSpace);
        EXPECT_EQ(request.observer, observer);
        EXPECT_EQ(request.illuminant, illuminant);
        return request;
    }
    // The first index is the observer: 0 for two degrees, 1 for ten degrees.
    double savedWeights[2][kWeightCount];
    double savedWhitePoints[2][3];
};

// ---------------------------------------------------------------------------
// Failures: the code, and the request left exactly as it was.

struct FailureCase {
    // Printed with a failed check, since the parameter index alone would not say which row broke.
    const char* name;
    float reflectance;  // every band
    int32_t colorSpace;
    int32_t observer;
    int32_t illuminant;
    ResultCode code;
};

// Taking the parameter interface next to the fixture gives the parameterised test the same zeroed
// user tables; the rows with the unset user illuminant depend on that.
class ColorRequestFailures : public ColorRequestTest,
                             public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ColorRequestFailures, CodeAndUntouchedRequest) {
    const FailureCase& c = GetParam();
    const Spectrum spectrum = Constant(c.reflectance);
    ColorRequest request = MakeRequest(c.colorSpace, c.observer, c.illuminant);
    // The copy is taken after the sentinels are in place, so even a single result stored before
    // the error was found would show up in the comparison.
    const ColorRequest before = request;
    EXPECT_EQ(ComputeColor(spectrum.values, &request), c.code) << c.name;
    EXPECT_TRUE(SameBytes(request, before)) << c.name;
}

// The same selector can fail differently on the two paths: 5 gives 212 for a reflectance but 204
// for a light source. Code 208 stands for a valid request whose numbers allow no result, such as
// Yxy of black, where X + Y + Z = 0 and x = X / 0 has no value.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColorRequestFailures,
    ::testing::Values(
        // No weighting table for the id.
        FailureCase{"A behind filter, record only", 0.5f, COLOR_LAB, 0, 161, 201},
        FailureCase{"spare", 0.5f, COLOR_XYZ, 0, 23, 201},
        FailureCase{"end of table", 0.5f, COLOR_XYZ, 1, 255, 201},
        FailureCase{"negative id", 0.5f, COLOR_XYZ, 0, -1, 201},
        FailureCase{"id 15", 0.5f, COLOR_XYZ, 0, 15, 201},
        // The table is looked up before the selector is read.
        FailureCase{"no table, bad selector", 0.5f, 7, 0, 161, 201},
        // Selectors of the reflectance path.
        FailureCase{"reserved selector", 0.5f, 5, 0, SPEKTREL_ILLUMINANT_D65, 212},
        FailureCase{"reserved selector, filter", 0.5f, 5, 1, SPEKTREL_ILLUMINANT_A_UV_CUT, 212},
        FailureCase{"temperature of a reflectance", 0.5f, COLOR_CCT, 0, SPEKTREL_ILLUMINANT_D65, 204},
        FailureCase{"selector -1", 0.5f, -1, 0, SPEKTREL_ILLUMINANT_D65, 204},
        FailureCase{"selector 7", 0.5f, 7, 0, SPEKTREL_ILLUMINANT_D65, 204},
        // Selectors of the light-source path.
        FailureCase{"Lab of a light source", 1.0f, COLOR_LAB, 0, 240, 204},
        FailureCase{"LCh of a light source", 1.0f, COLOR_LCH, 0, 241, 204},
        FailureCase{"Hunter of a light source", 1.0f, COLOR_HUNTER_LAB, 1, 240, 204},
        FailureCase{"reserved selector, light source", 1.0f, 5, 0, 240, 204},
        FailureCase{"selector -1, light source", 1.0f, -1, 0, 241, 204},
        FailureCase{"selector 7, light source", 1.0f, 7, 1, 240, 204},
        // Conversions without a result.
        FailureCase{"Yxy of black", 0.0f, COLOR_YXY, 0, SPEKTREL_ILLUMINANT_D65, 208},
        FailureCase{"Hunter of black", 0.0f, COLOR_HUNTER_LAB, 0, SPEKTREL_ILLUMINANT_D65, 208},
        FailureCase{"Yxy of a dark source", 0.0f, COLOR_YXY, 1, 240, 208},
        FailureCase{"Yxy of a negative source", -1.0f, COLOR_YXY, 0, 240, 208},
        FailureCase{"Yxy, user illuminant unset", 0.5f, COLOR_YXY, 0, SPEKTREL_ILLUMINANT_USER, 208},
        FailureCase{"Hunter, user illuminant unset", 0.5f, COLOR_HUNTER_LAB, 1, SPEKTREL_ILLUMINANT_USER,
                    208}));

TEST_F(ColorRequestTest, MissingArgumentsGive204) {
    const Spectrum spectrum = Constant(0.5f);
    ColorRequest request = MakeRequest(COLOR_XYZ, 0, SPEKTREL_ILLUMINANT_D65);
    const ColorRequest before = request;
    EXPECT_EQ(ComputeColor(nullptr, &request), CALCOLOR_ERR_ARGUMENT);
    EXPECT_TRUE(SameBytes(request, before));
    // There is no request to inspect in this case, so the return code is the whole result.
    EXPECT_EQ(ComputeColor(spectrum.values, nullptr), CALCOLOR_ERR_ARGUMENT);
}

// ---------------------------------------------------------------------------
// Reflectance path.

TEST_F(ColorRequestTest, PerfectWhiteUnderD65) {
    const Spectrum white = Constant(1.0f);
    const double* weights = nullptr;
    const double* whitePoint = nullptr;
    // An ASSERT, because the loop below reads through both pointers and they are still null if the
    // lookup fails.
    ASSERT_EQ(LookupWeightTable(SPEKTREL_ILLUMINANT_D65, 0, &weights, &whitePoint), 1);

    const ColorRequest xyz = Succeed(white, COLOR_XYZ, 0, SPEKTREL_ILLUMINANT_D65);
    const float* values[3] = {&xyz.value1, &xyz.value2, &xyz.value3};
    for (int channel = 0; channel < 3; ++channel) {
        double columnSum = 0.0;
        for (int node = 0; node < kWeightNodeCount; ++node) {
            // The table holds three runs of kWeightNodeCount weights, one after the other for X, Y
            // and Z, so node n of Z is at 2 * kWeightNodeCount + n. With a reflectance of 1 the
            // weighted sum is just the sum of the weights.
            columnSum += weights[channel * kWeightNodeCount + node];
        }
        // Exact equality holds only while the sum is built in double precision and rounded to
        // float once at the end. Adding up in single precision could change the last bits.
        EXPECT_EQ(*values[channel], static_cast<float>(columnSum));
        // The white point is stored separately from the weights, so the two agree only to within
        // table rounding.
        EXPECT_NEAR(*values[channel], whitePoint[channel], 0.004);
    }

    const ColorRequest lab = Succeed(white, COLOR_LAB, 0, SPEKTREL_ILLUMINANT_D65);
    EXPECT_NEAR(lab.value1, 100.0f, 0.01f);
    // The limit is wider than for L* because a* multiplies a difference of cube roots by 500. An
    // error of 0.004 in an X near 95 shifts its cube root by about 0.000014, and a* by about
    // 0.007.
    EXPECT_NEAR(lab.value2, 0.0f, 0.05f);
    EXPECT_NEAR(lab.value3, 0.0f, 0.05f);

    const ColorRequest hunter = Succeed(white, COLOR_HUNTER_LAB, 0, SPEKTREL_ILLUMINANT_D65);
    EXPECT_NEAR(hunter.value1, 100.0f, 0.01f);
    EXPECT_NEAR(hunter.value2, 0.0f, 0.05f);
    EXPECT_NEAR(hunter.value3, 0.0f, 0.05f);
}

// Asks for the same spectrum in five spaces and derives four of them again from the returned XYZ
// or Lab. The tolerances allow for those inputs having already been rounded to float.
TEST_F(ColorRequestTest, ColourSpacesAgreeWithEachOther) {
    const Spectrum spectrum = Coloured();
    for (int32_t illuminant : {SPEKTREL_ILLUMINANT_A, SPEKTREL_ILLUMINANT_D65, SPEKTREL_ILLUMINANT_F11, SPEKTREL_ILLUMINANT_A_UV_CUT}) {
        for (int32_t observer : {0, 1}) {
            const double* weights = nullptr;
            const double* whitePoint = nullptr;
            ASSERT_EQ(LookupWeightTable(illuminant, observer, &weights, &whitePoint), 1);
            const ColorRequest xyz = Succeed(spectrum, COLOR_XYZ, observer, illuminant);
            const ColorRequest lab = Succeed(spectrum, COLOR_LAB, observer, illuminant);
            const ColorRequest lch = Succeed(spectrum, COLOR_LCH, observer, illuminant);
            const ColorRequest yxy = Succeed(spectrum, COLOR_YXY, observer, illuminant);
            const ColorRequest hunter = Succeed(spectrum, COLOR_HUNTER_LAB, observer, illuminant);

            const double X = xyz.value1, Y = xyz.value2, Z = xyz.value3;
            // Keeps the cube-root formula below valid. With a white Y of 100, Y above 1 means a
            // ratio above 0.01, beyond the CIE limit of about 0.008856 under which L* follows a
            // straight line instead.
            EXPECT_GT(Y, 1.0);
            EXPECT_NEAR(lab.value1, 116.0 * std::cbrt(Y / whitePoint[1]) - 16.0, 1e-3);
            EXPECT_NEAR(lab.value2,
                        500.0 * (std::cbrt(X / whitePoint[0]) - std::cbrt(Y / whitePoint[1])), 1e-3);
            // Lightness passes through the step from Lab to LCh unchanged, so it must match to the
            // last bit.
            EXPECT_EQ(lch.value1, lab.value1);
            EXPECT_NEAR(lch.value2, std::hypot(lab.value2, lab.value3), 1e-3);
            double hue = std::atan2(lab.value3, lab.value2) * 180.0 / 3.141592653589793;
            // atan2 yields -180 to 180 degrees while the request holds hue from 0 upwards: -90
            // becomes 270.
            if (hue < 0.0) hue += 360.0;
            EXPECT_NEAR(lch.value3, hue, 1e-3);
            // Yxy carries x, y, then Y.
            EXPECT_EQ(yxy.value3, xyz.value2);
            EXPECT_NEAR(yxy.value1, X / (X + Y + Z), 1e-6);
            EXPECT_NEAR(yxy.value2, Y / (X + Y + Z), 1e-6);
            // Hunter L uses a square root where L* uses a cube root: a Y of a quarter of the
            // white's gives 50.
            EXPECT_NEAR(hunter.value1, 100.0 * std::sqrt(Y / whitePoint[1]), 1e-3);
        }
    }
}

TEST_F(ColorRequestTest, MidGreyUnderD65) {
    const ColorRequest lab = Succeed(Constant(0.5f), COLOR_LAB, 0, SPEKTREL_ILLUMINANT_D65);
    // A flat reflectance of 0.5 halves X, Y and Z alike, so the colour stays neutral and L* is 116
    // * 0.7937 - 16, about 76.07.
    EXPECT_NEAR(lab.value1, 116.0 * std::cbrt(0.5) - 16.0, 0.01);
    EXPECT_NEAR(lab.value2, 0.0f, 0.05f);
    EXPECT_NEAR(lab.value3, 0.0f, 0.05f);
}

TEST_F(ColorRequestTest, EveryNonZeroObserverIsTenDegree) {
    const Spectrum spectrum = Coloured();
    for (int32_t illuminant : {SPEKTREL_ILLUMINANT_C, SPEKTREL_ILLUMINANT_A_UV_CUT}) {
        const ColorRequest tenDegree = Succeed(spectrum, COLOR_LAB, 1, illuminant);
        const ColorRequest two = Succeed(spectrum, COLOR_LAB, 0, illuminant);
        for (int32_t observer : {7, -1}) {
            const ColorRequest other = Succeed(spectrum, COLOR_LAB, observer, illuminant);
            // Compares the three results as one block of 12 bytes, which relies on value1, value2
            // and value3 lying next to each other. The whole request cannot be compared, since the
            // observer fields differ.
            EXPECT_EQ(std::memcmp(&other.value1, &tenDegree.value1, 3 * sizeof(float)), 0);
        }
        // Without this the test would also pass if the observer were ignored altogether.
        EXPECT_NE(two.value2, tenDegree.value2);
    }
}

// The cube-root formula alone would give black an L* of 116 * 0 - 16 = -16, so the expected zero
// depends on dark colours being handled separately. Hue has no meaning for a neutral colour and is
// expected as 0.
TEST_F(ColorRequestTest, BlackGivesZeroLab) {
    const Spectrum black = Constant(0.0f);
    const ColorRequest xyz = Succeed(black, COLOR_XYZ, 0, SPEKTREL_ILLUMINANT_D65);
    EXPECT_EQ(xyz.value1, 0.0f);
    EXPECT_EQ(xyz.value2, 0.0f);
    EXPECT_EQ(xyz.value3, 0.0f);
    const ColorRequest lab = Succeed(black, COLOR_LAB, 0, SPEKTREL_ILLUMINANT_D65);
    EXPECT_EQ(lab.value1, 0.0f);
    EXPECT_EQ(lab.value2, 0.0f);
    EXPECT_EQ(lab.value3, 0.0f);
    const ColorRequest lch = Succeed(black, COLOR_LCH, 1, SPEKTREL_ILLUMINANT_D65);
    EXPECT_EQ(lch.value1, 0.0f);
    EXPECT_EQ(lch.value2, 0.0f);
    EXPECT_EQ(lch.value3, 0.0f);
}

// A negative reflectance is accepted, not refused; the negative sums it leads to are raised to 0
// before they are stored.
TEST_F(ColorRequestTest, NegativeSumsAreZero) {
    const ColorRequest xyz = Succeed(Constant(-0.3f), COLOR_XYZ, 1, SPEKTREL_ILLUMINANT_A);
    EXPECT_EQ(xyz.value1, 0.0f);
    EXPECT_EQ(xyz.value2, 0.0f);
    EXPECT_EQ(xyz.value3, 0.0f);
}

// With zero tables the white point is zero too, so Lab would divide 0 by 0. XYZ and Lab are still
// expected to succeed with zeros, whereas Yxy and Hunter Lab report 208 for the same illuminant.
TEST_F(ColorRequestTest, UnregisteredUserIlluminantGivesBlack) {
    for (int32_t observer : {0, 1}) {
        const ColorRequest xyz = Succeed(Constant(0.5f), COLOR_XYZ, observer, SPEKTREL_ILLUMINANT_USER);
        EXPECT_EQ(xyz.value1, 0.0f);
        EXPECT_EQ(xyz.value2, 0.0f);
        EXPECT_EQ(xyz.value3, 0.0f);
        const ColorRequest lab = Succeed(Constant(0.5f), COLOR_LAB, observer, SPEKTREL_ILLUMINANT_USER);
        EXPECT_EQ(lab.value1, 0.0f);
        EXPECT_EQ(lab.value2, 0.0f);
        EXPECT_EQ(lab.value3, 0.0f);
    }
}

TEST_F(ColorRequestTest, UserIlluminantTablesAreUsed) {
    // Installed by hand here: the weights of D65 under id 14.
    const double* weights = nullptr;
    const double* whitePoint = nullptr;
    ASSERT_EQ(LookupWeightTable(SPEKTREL_ILLUMINANT_D65, 1, &weights, &whitePoint), 1);
    // Fills the ten-degree half only, matching the observer of 1 used below; the two-degree half
    // stays zero.
    std::memcpy(userWeights[1], weights, sizeof userWeights[1]);
    std::memcpy(userWhitePoints[1], whitePoint, sizeof userWhitePoints[1]);
    const ColorRequest user = Succeed(Coloured(), COLOR_LAB, 1, SPEKTREL_ILLUMINANT_USER);
    const ColorRequest builtIn = Succeed(Coloured(), COLOR_LAB, 1, SPEKTREL_ILLUMINANT_D65);
    // The same weights and white point go through the same arithmetic, so the results must be
    // identical in every bit.
    EXPECT_EQ(std::memcmp(&user.value1, &builtIn.value1, 3 * sizeof(float)), 0);
}

// ---------------------------------------------------------------------------
// Light-source path.

struct SourceTripleCase {
    int32_t illuminant;
    int32_t observer;
    float X, Y, Z;
};

// Covers a source of power 1 in every band, for which X, Y and Z come out nearly equal.
class EqualEnergySource : public ColorRequestTest,
                          public ::testing::WithParamInterface<SourceTripleCase> {};

TEST_P(EqualEnergySource, PhotometricTriple) {
    const SourceTripleCase& c = GetParam();
    const ColorRequest xyz = Succeed(Constant(1.0f), COLOR_XYZ, c.observer, c.illuminant);
    EXPECT_NEAR(xyz.value1, c.X, 0.001f);
    EXPECT_NEAR(xyz.value2, c.Y, 0.001f);
    EXPECT_NEAR(xyz.value3, c.Z, 0.001f);
}

// Ids 240 and 241 expect the same triples, and observer 5 expects the ten-degree values, as any
// non-zero observer does.
INSTANTIATE_TEST_SUITE_P(Cases, EqualEnergySource,
                         ::testing::Values(SourceTripleCase{240, 0, 72.989f, 72.983f, 73.008f},
                                           SourceTripleCase{241, 0, 72.989f, 72.983f, 73.008f},
                                           SourceTripleCase{240, 1, 79.670f, 79.679f, 79.687f},
                                           SourceTripleCase{241, 5, 79.670f, 79.679f, 79.687f}));

struct TemperatureCase {
    int32_t observer;
    float kelvin;
    // Signed: the sign tells on which side of the Planckian locus the source lies.
    float distance;
};

class EqualEnergyTemperature : public ColorRequestTest,
                               public ::testing::WithParamInterface<TemperatureCase> {};

TEST_P(EqualEnergyTemperature, LuminanceTemperatureDistance) {
    const TemperatureCase& c = GetParam();
    const ColorRequest cct = Succeed(Constant(1.0f), COLOR_CCT, c.observer, 240);
    const ColorRequest xyz2 = Succeed(Constant(1.0f), COLOR_XYZ, 0, 240);
    // The first result is the two-degree Y whichever observer is asked for. For observer 1 that
    // means about 72.98, not the ten-degree 79.68.
    EXPECT_EQ(cct.value1, xyz2.value2);
    EXPECT_NEAR(cct.value1, 72.98f, 0.01f);
    EXPECT_NEAR(cct.value2, c.kelvin, 1.0f);
    // Half a unit of the fourth decimal, the precision to which the expected distances are given.
    EXPECT_NEAR(cct.value3, c.distance, 0.00005f);
}

INSTANTIATE_TEST_SUITE_P(Cases, EqualEnergyTemperature,
                         ::testing::Values(TemperatureCase{0, 5449.0f, -0.0044f},
                                           TemperatureCase{1, 5479.0f, -0.0039f}));

TEST_F(ColorRequestTest, SourceChromaticityUsesTheTwoDegreeLuminance) {
    const Spectrum source = BlackBody(4000.0);
    const ColorRequest xyz2 = Succeed(source, COLOR_XYZ, 0, 240);
    const ColorRequest xyz10 = Succeed(source, COLOR_XYZ, 1, 240);
    const ColorRequest yxy10 = Succeed(source, COLOR_YXY, 1, 240);
    const ColorRequest yxy2 = Succeed(source, COLOR_YXY, 0, 240);
    // Ten-degree Yxy mixes two observers: x and y come from the ten-degree triple, but Y is the
    // two-degree one. Taking all three from one triple would break this line.
    EXPECT_EQ(yxy10.value3, xyz2.value2);
    EXPECT_EQ(yxy2.value3, xyz2.value2);
    // The cast on the first term makes the whole addition run in double precision, so the check
    // adds no float rounding of its own.
    const double sum10 = static_cast<double>(xyz10.value1) + xyz10.value2 + xyz10.value3;
    EXPECT_NEAR(yxy10.value1, xyz10.value1 / sum10, 1e-6);
    EXPECT_NEAR(yxy10.value2, xyz10.value2 / sum10, 1e-6);
    const double sum2 = static_cast<double>(xyz2.value1) + xyz2.value2 + xyz2.value3;
    EXPECT_NEAR(yxy2.value1, xyz2.value1 / sum2, 1e-6);
    // Shows that the chromaticity, unlike Y, does follow the observer.
    EXPECT_NE(yxy2.value1, yxy10.value1);
}

TEST_F(ColorRequestTest, BlackBodySourcesGiveTheirTemperature) {
    for (double kelvin : {2856.0, 4000.0, 5000.0, 6500.0, 9000.0, 15000.0}) {
        const Spectrum source = BlackBody(kelvin);
        const ColorRequest cct2 = Succeed(source, COLOR_CCT, 0, 240);
        const ColorRequest cct10 = Succeed(source, COLOR_CCT, 1, 241);
        // The limits grow with the temperature. At 4000 K the two-degree result may be off by 40 K
        // and the ten-degree one by 12 K.
        EXPECT_NEAR(cct2.value2, kelvin, 0.01 * kelvin) << kelvin;
        EXPECT_NEAR(cct10.value2, kelvin, 0.003 * kelvin) << kelvin;
        EXPECT_NEAR(cct2.value3, 0.0f, 0.005f) << kelvin;
        EXPECT_NEAR(cct10.value3, 0.0f, 0.005f) << kelvin;
    }
}

TEST_F(ColorRequestTest, SourceWithoutTemperatureStillSucceeds) {
    // A narrow green band lies far from the Planckian locus; a negative
    // source and a dark one are refused by the method. Each keeps the markers.
    Spectrum green = Constant(0.0f);
    green.values[14] = 1.0f;  // 520 nm
    green.values[15] = 1.0f;
    // The 25000 K black body lies on the locus but is too hot to be given a temperature, whereas
    // the test above expects one at 15000 K.
    const Spectrum sources[] = {green, Constant(-1.0f), Constant(0.0f), BlackBody(25000.0)};
    for (const Spectrum& source : sources) {
        for (int32_t observer : {0, 1}) {
            const ColorRequest xyz2 = Succeed(source, COLOR_XYZ, 0, 240);
            const ColorRequest cct = Succeed(source, COLOR_CCT, observer, 240);
            // Luminance is stored even when no temperature is found, so a caller has to look for
            // SPEKTREL_NO_VALUE in the other two results; RESULT_OK does not promise a
            // temperature.
            EXPECT_EQ(cct.value1, xyz2.value2);
            EXPECT_EQ(cct.value2, SPEKTREL_NO_VALUE);
            EXPECT_EQ(cct.value3, SPEKTREL_NO_VALUE);
        }
    }
}

TEST_F(ColorRequestTest, SourceReadsOnlyTheThirtySixBands) {
    // The path copies nothing past the last band: a spectrum at the very end
    // of its storage is read without touching what follows, and the result
    // matches the same values elsewhere.
    struct Padded {
        float values[SPEKTREL_SPECTRUM_BANDS];
        float guard[48];  // room for a path that would read 75 values
    };
    Padded first;
    Padded second;
    for (int band = 0; band < SPEKTREL_SPECTRUM_BANDS; ++band) {
        // A ramp from 0.5 to 0.85, identical in both spectra, so that only the guards differ.
        first.values[band] = second.values[band] = 0.5f + 0.01f * band;
    }
    for (int i = 0; i < 48; ++i) {
        // The guards are large and of opposite sign, so any of them entering a weighted sum would
        // drive the two results apart.
        first.guard[i] = 1000.0f;
        second.guard[i] = -1000.0f;
    }
    ColorRequest one = MakeRequest(COLOR_XYZ, 0, 240);
    ColorRequest two = MakeRequest(COLOR_XYZ, 0, 240);
    ASSERT_EQ(ComputeColor(first.values, &one), RESULT_OK);
    ASSERT_EQ(ComputeColor(second.values, &two), RESULT_OK);
    EXPECT_TRUE(SameBytes(one, two));
}

// ---------------------------------------------------------------------------
// The two conversions on their own.

TEST(ConvertColorSpace, StoresTheSelectedSpaceRoundedToSingle) {
    const double xyz[3] = {41.2345678, 35.7654321, 20.1111111};
    const double white[3] = {95.047, 100.0, 108.883};
    double lab[3];
    double lch[3];
    double yxy[3];
    double hunter[3];
    // The expected values are built in double precision from unrounded intermediate results. LCh
    // starts from the double Lab, so a conversion that rounded Lab to float first could differ in
    // the last bits.
    ASSERT_EQ(XyzToLab(xyz[0], xyz[1], xyz[2], white, lab), 1);
    ASSERT_EQ(LabToLch(lab[0], lab[1], lab[2], lch), 1);
    ASSERT_EQ(XyzToYxy(xyz[0], xyz[1], xyz[2], yxy), 1);
    ASSERT_EQ(XyzToHunterLab(xyz, white, hunter), 1);
    // XyzToYxy returns Y, x, y, but the request stores x, y, Y, which is why the Yxy row lists its
    // elements as 1, 2, 0.
    const struct {
        int32_t colorSpace;
        double first, second, third;
    } cases[] = {{COLOR_LAB, lab[0], lab[1], lab[2]},
                 {COLOR_LCH, lch[0], lch[1], lch[2]},
                 {COLOR_XYZ, xyz[0], xyz[1], xyz[2]},
                 {COLOR_YXY, yxy[1], yxy[2], yxy[0]},
                 {COLOR_HUNTER_LAB, hunter[0], hunter[1], hunter[2]}};
    for (const auto& c : cases) {
        ColorRequest request = MakeRequest(c.colorSpace, 0, SPEKTREL_ILLUMINANT_D65);
        ASSERT_EQ(ConvertColorSpace(&request, xyz, white), RESULT_OK) << c.colorSpace;
        EXPECT_EQ(request.value1, static_cast<float>(c.first)) << c.colorSpace;
        EXPECT_EQ(request.value2, static_cast<float>(c.second)) << c.colorSpace;
        EXPECT_EQ(request.value3, static_cast<float>(c.third)) << c.colorSpace;
    }
}

TEST(ConvertColorSpace, HueJustBelowFullTurnIsStoredAsFullTurn) {
    // A colour with a* = 10, b* = -1e-9 and L* = 50 has hab = 359.9999999943,
    // which single precision cannot tell from 360.
    const double white[3] = {1.0, 1.0, 1.0};
    // Works backwards from Lab: fY = 66 / 116, about 0.569, then fX = fY + a* / 500 and fZ = fY -
    // b* / 200. Cubing these undoes the cube root, and with a white of 1 the cubes are the XYZ
    // values themselves.
    const double fY = (50.0 + 16.0) / 116.0;
    const double fX = fY + 10.0 / 500.0;
    const double fZ = fY + 1e-9 / 200.0;
    const double xyz[3] = {fX * fX * fX, fY * fY * fY, fZ * fZ * fZ};
    ColorRequest request = MakeRequest(COLOR_LCH, 0, SPEKTREL_ILLUMINANT_D65);
    ASSERT_EQ(ConvertColorSpace(&request, xyz, white), RESULT_OK);
    EXPECT_NEAR(request.value1, 50.0f, 1e-4f);
    EXPECT_NEAR(request.value2, 10.0f, 1e-4f);
    // Neighbouring floats near 360 are about 0.00003 apart, far more than the 0.0000000057 missing
    // here. Code that reads the hue must therefore accept 360 as well as 0.
    EXPECT_EQ(request.value3, 360.0f);
}

TEST(ConvertColorSpace, MissingArgumentsGive204) {
    const double xyz[3] = {1.0, 1.0, 1.0};
    ColorRequest request = MakeRequest(COLOR_XYZ, 0, 0);
    const ColorRequest before = request;
    EXPECT_EQ(ConvertColorSpace(nullptr, xyz, xyz), CALCOLOR_ERR_ARGUMENT);
    EXPECT_EQ(ConvertColorSpace(&request, nullptr, xyz), CALCOLOR_ERR_ARGUMENT);
    // The white point is required even for COLOR_XYZ, whose values are stored without using it.
    EXPECT_EQ(ConvertColorSpace(&request, xyz, nullptr), CALCOLOR_ERR_ARGUMENT);
    EXPECT_TRUE(SameBytes(request, before));
}

TEST(ConvertSourceColor, ObserverChoosesTheTriple) {
    const double xyz2[3] = {10.0, 20.0, 30.0};
    const double xyz10[3] = {40.0, 50.0, 60.0};
    // The sums are 60 and 150, so x is 10 / 60 for two degrees and 40 / 150 for ten. Both Yxy rows
    // end in 20, the two-degree Y, and observer -3 selects the ten-degree triple just as 1 does.
    const struct {
        int32_t colorSpace;
        int32_t observer;
        float first, second, third;
    } cases[] = {{COLOR_XYZ, 0, 10.0f, 20.0f, 30.0f},
                 {COLOR_XYZ, 1, 40.0f, 50.0f, 60.0f},
                 {COLOR_XYZ, -3, 40.0f, 50.0f, 60.0f},
                 {COLOR_YXY, 0, static_cast<float>(10.0 / 60.0), static_cast<float>(20.0 / 60.0), 20.0f},
                 {COLOR_YXY, 1, static_cast<float>(40.0 / 150.0), static_cast<float>(50.0 / 150.0),
                  20.0f}};
    for (const auto& c : cases) {
        ColorRequest request = MakeRequest(c.colorSpace, c.observer, 240);
        ASSERT_EQ(ConvertSourceColor(&request, xyz2, xyz10), RESULT_OK);
        EXPECT_EQ(request.value1, c.first);
        EXPECT_EQ(request.value2, c.second);
        EXPECT_EQ(request.value3, c.third);
    }
}

TEST(ConvertSourceColor, TemperatureFromTheTripleRoundedToSingle) {
    // White points of D65 given with more digits than single precision holds.
    const double xyz2[3] = {95.04700000001, 100.00000000001, 108.88299999999};
    const double xyz10[3] = {94.81100000001, 99.99999999999, 107.30400000001};
    // Element 0 is the temperature and element 1 the distance, in the order in which the methods
    // write them.
    float expected2[2];
    float expected10[2];
    CctMethod2(static_cast<float>(xyz2[0]), static_cast<float>(xyz2[1]),
               static_cast<float>(xyz2[2]), &expected2[0], &expected2[1]);
    CctMethod10(static_cast<float>(xyz10[0]), static_cast<float>(xyz10[1]),
                static_cast<float>(xyz10[2]), &expected10[0], &expected10[1]);
    // If both sides had no value, the comparisons below would match without testing a temperature,
    // so the test stops here in that case.
    ASSERT_NE(expected2[0], SPEKTREL_NO_VALUE);
    ASSERT_NE(expected10[0], SPEKTREL_NO_VALUE);

    ColorRequest request = MakeRequest(COLOR_CCT, 0, 240);
    ASSERT_EQ(ConvertSourceColor(&request, xyz2, xyz10), RESULT_OK);
    EXPECT_EQ(request.value1, static_cast<float>(xyz2[1]));
    EXPECT_EQ(request.value2, expected2[0]);
    EXPECT_EQ(request.value3, expected2[1]);

    // Starts again from sentinels, so that results left by the two-degree call cannot pass for
    // those of this one.
    request = MakeRequest(COLOR_CCT, 1, 240);
    ASSERT_EQ(ConvertSourceColor(&request, xyz2, xyz10), RESULT_OK);
    EXPECT_EQ(request.value1, static_cast<float>(xyz2[1]));
    EXPECT_EQ(request.value2, expected10[0]);
    EXPECT_EQ(request.value3, expected10[1]);
}

TEST(ConvertSourceColor, FailuresLeaveTheRequestAlone) {
    // The components add up to a negative sum, so no chromaticity can be formed from them.
    const double black[3] = {0.0, -1.0, 1e-38};
    const double light[3] = {10.0, 20.0, 30.0};
    // The first two rows swap the black triple with the observer, showing that the selected triple
    // decides whether Yxy fails. The last two show that both pointers are required, even the
    // ten-degree one when observer 0 would not use it for XYZ.
    const struct {
        int32_t colorSpace;
        int32_t observer;
        const double* xyz2;
        const double* xyz10;
        ResultCode code;
    } cases[] = {{COLOR_YXY, 0, black, light, 208}, {COLOR_YXY, 1, light, black, 208},
                 {COLOR_LAB, 0, light, light, 204}, {COLOR_HUNTER_LAB, 0, light, light, 204},
                 {5, 0, light, light, 204},         {8, 1, light, light, 204},
                 {COLOR_XYZ, 0, nullptr, light, 204}, {COLOR_XYZ, 0, light, nullptr, 204}};
    for (const auto& c : cases) {
        ColorRequest request = MakeRequest(c.colorSpace, c.observer, 240);
        const ColorRequest before = request;
        EXPECT_EQ(ConvertSourceColor(&request, c.xyz2, c.xyz10), c.code) << c.colorSpace;
        EXPECT_TRUE(SameBytes(request, before)) << c.colorSpace;
    }
    EXPECT_EQ(ConvertSourceColor(nullptr, light, light), CALCOLOR_ERR_ARGUMENT);
}

}  // namespace
}  // namespace spektrel
