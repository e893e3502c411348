/*
 * Checks the density response tables and the conversion from a reflectance spectrum to red, green,
 * blue and visual densities. Each channel weighs the bands with its response, sums them and takes
 * 2 minus the base 10 logarithm of the sum. The table tests come first because the later
 * expectations rest on them: responses that sum to 100 make a perfect white read 0. The rest
 * covers sums without a usable logarithm, rejected arguments and the rounding of a single channel.
 * Results start out filled with a marker, which shows whether a call wrote to them.
 */
#include "difference/density.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "density_responses.h"
#include "spektrel.h"

namespace spektrel {
namespace {

constexpr int kBands = SPEKTREL_SPECTRUM_BANDS;
constexpr float kUntouched = -55.5f;

struct Spectrum {
    float values[kBands];
};

Spectrum Constant(float value) {
    Spectrum spectrum{};
    for (float& band : spectrum.values) band = value;
    return spectrum;
}

// Bands start at 380 nm and are 10 nm apart, so 480 gives 10 and 730 gives 35. The integer
// division drops any remainder, so callers pass multiples of ten from 380 up.
int BandOf(int wavelength) { return (wavelength - 380) / 10; }

DensityResult Untouched() { return {kUntouched, kUntouched, kUntouched, kUntouched}; }

// Comparing bytes and not values means that any write that changes a field counts, even one that
// swaps 0 for -0.
bool SameBytes(const DensityResult& first, const DensityResult& second) {
    return std::memcmp(&first, &second, sizeof first) == 0;
}

// Every response with the band run the published table gives it.
struct ResponseRun {
    const float* response;
    int firstWavelength;
    int lastWavelength;
    std::string name;
};

// The name goes into failure messages, for example "status 2 green".
ResponseRun StatusRun(int status, int channel, int first, int last, const char* name) {
    return {statusDensityResponses[status][channel], first, last,
            "status " + std::to_string(status) + " " + name};
}

TEST(DensityResponsesTest, EachResponseSumsToHundredOverItsPassBand) {
    const ResponseRun runs[] = {
        {visualDensityResponse, 400, 730, "visual"},
        StatusRun(0, kDensityRedChannel, 560, 720, "red"),   StatusRun(0, kDensityGreenChannel, 460, 620, "green"),
        StatusRun(0, kDensityBlueChannel, 380, 550, "blue"), StatusRun(1, kDensityRedChannel, 560, 720, "red"),
        StatusRun(1, kDensityGreenChannel, 460, 620, "green"), StatusRun(1, kDensityBlueChannel, 380, 520, "blue"),
        StatusRun(2, kDensityRedChannel, 590, 730, "red"),   StatusRun(2, kDensityGreenChannel, 490, 600, "green"),
        StatusRun(2, kDensityBlueChannel, 400, 500, "blue"), StatusRun(3, kDensityRedChannel, 600, 650, "red"),
        StatusRun(3, kDensityGreenChannel, 510, 560, "green"), StatusRun(3, kDensityBlueChannel, 400, 460, "blue"),
        StatusRun(4, kDensityRedChannel, 560, 710, "red"),   StatusRun(4, kDensityGreenChannel, 470, 620, "green"),
        StatusRun(4, kDensityBlueChannel, 380, 510, "blue"),
    };
    for (const ResponseRun& run : runs) {
        double total = 0.0;
        for (int band = 0; band < kDensityBandCount; ++band) {
            total += run.response[band];
            const int wavelength = 380 + 10 * band;
            // Outside its run a response must be exactly zero. Inside it zero and negative weights
            // are allowed; the red response of status 0 is negative at 580 nm.
            if (wavelength < run.firstWavelength || wavelength > run.lastWavelength) {
                EXPECT_EQ(run.response[band], 0.0f) << run.name << " at " << wavelength;
            }
        }
        // Together with the zeros outside, non-zero weights at both ends pin the run to its exact
        // limits.
        EXPECT_NE(run.response[BandOf(run.firstWavelength)], 0.0f) << run.name;
        EXPECT_NE(run.response[BandOf(run.lastWavelength)], 0.0f) << run.name;
        // A sum that is off by 0.005 shifts a density by about 0.00002, well within the 1e-4 that
        // the density tests allow.
        EXPECT_NEAR(total, 100.0, 0.005) << run.name;
    }
}

TEST(DensityResponsesTest, StatusOneSharesRedAndAlmostAllGreenWithStatusZero) {
    for (int band = 0; band < kDensityBandCount; ++band) {
        EXPECT_EQ(statusDensityResponses[1][kDensityRedChannel][band],
                  statusDensityResponses[0][kDensityRedChannel][band]);
        // At 480 nm the two green responses differ by 0.001, as the checks after the loop show, so
        // this band is skipped.
        if (band != BandOf(480)) {
            EXPECT_EQ(statusDensityResponses[1][kDensityGreenChannel][band],
                      statusDensityResponses[0][kDensityGreenChannel][band]);
        }
    }
    EXPECT_EQ(statusDensityResponses[0][kDensityGreenChannel][BandOf(480)], 0.173f);
    EXPECT_EQ(statusDensityResponses[1][kDensityGreenChannel][BandOf(480)], 0.172f);
    // Status 3 is narrow and symmetric about its centre bands.
    EXPECT_EQ(statusDensityResponses[3][kDensityBlueChannel][BandOf(430)], 72.367f);
    EXPECT_EQ(statusDensityResponses[3][kDensityRedChannel][BandOf(620)], 51.569f);
    EXPECT_EQ(statusDensityResponses[3][kDensityRedChannel][BandOf(630)], 51.569f);
    // Illuminant A pulls the visual peak from 555 to 570 nm.
    EXPECT_EQ(visualDensityResponse[BandOf(570)], 9.456f);
}

TEST(SpectrumToDensityTest, PerfectDiffuserReadsZeroAndTenPercentReadsOne) {
    // With every band at 1 the weighted sum is 100 and the density 2 - 2 = 0; at 0.1 the sum is 10
    // and the density 2 - 1 = 1.
    const Spectrum white = Constant(1.0f);
    const Spectrum tenth = Constant(0.1f);
    for (int32_t status = 0; status < kDensityStatusCount; ++status) {
        DensityResult densities = Untouched();
        ASSERT_EQ(_SpectrumToDensity(white.values, &densities, status), RESULT_OK) << status;
        EXPECT_NEAR(densities.red, 0.0f, 1e-4f) << status;
        EXPECT_NEAR(densities.green, 0.0f, 1e-4f) << status;
        EXPECT_NEAR(densities.blue, 0.0f, 1e-4f) << status;
        EXPECT_NEAR(densities.visual, 0.0f, 1e-4f) << status;

        densities = Untouched();
        ASSERT_EQ(_SpectrumToDensity(tenth.values, &densities, status), RESULT_OK) << status;
        EXPECT_NEAR(densities.red, 1.0f, 1e-4f) << status;
        EXPECT_NEAR(densities.green, 1.0f, 1e-4f) << status;
        EXPECT_NEAR(densities.blue, 1.0f, 1e-4f) << status;
        EXPECT_NEAR(densities.visual, 1.0f, 1e-4f) << status;
    }
}

// A sample that reflects only long wavelengths is a cyan-free red: low red
// density, high blue and green densities. Shows each channel in its field.
TEST(SpectrumToDensityTest, ChannelsLandInTheirOwnFields) {
    Spectrum red = Constant(0.01f);
    // Status 3 shows the idea best: its red run of 600 to 650 nm lies wholly in the bright part
    // and reads about 0, while its green and blue runs see only 0.01 and read about 2. Other red
    // responses start below 600 nm, so the limit for red is 0.2 and not zero.
    for (int wavelength = 600; wavelength <= 730; wavelength += 10) red.values[BandOf(wavelength)] = 1.0f;
    for (int32_t status = 0; status < kDensityStatusCount; ++status) {
        DensityResult densities = Untouched();
        ASSERT_EQ(_SpectrumToDensity(red.values, &densities, status), RESULT_OK) << status;
        EXPECT_LT(densities.red, 0.2f) << status;
        EXPECT_GT(densities.green, 1.0f) << status;
        EXPECT_GT(densities.blue, 1.8f) << status;
        EXPECT_GT(densities.visual, densities.red) << status;
        EXPECT_LT(densities.visual, densities.blue) << status;
    }
}

TEST(SpectrumToDensityTest, BlackGivesNoValueInEveryChannel) {
    const Spectrum black = Constant(0.0f);
    DensityResult densities = Untouched();
    // A sum of zero has no finite logarithm. Unlike a bad argument, this failure does write the
    // result: each field gets the no-value mark.
    EXPECT_EQ(_SpectrumToDensity(black.values, &densities, 0), CALCOLOR_ERR_DENSITY);
    EXPECT_EQ(densities.red, SPEKTREL_NO_VALUE);
    EXPECT_EQ(densities.green, SPEKTREL_NO_VALUE);
    EXPECT_EQ(densities.blue, SPEKTREL_NO_VALUE);
    EXPECT_EQ(densities.visual, SPEKTREL_NO_VALUE);
}

TEST(SpectrumToDensityTest, OneDarkChannelDoesNotStopTheOthers) {
    Spectrum spectrum = Constant(0.5f);
    // This clears the whole red run of status 0, which is 560 to 720 nm, while green and blue keep
    // light from their shorter bands. The call reports an error, yet the other three densities are
    // usable, so a caller should look at each field.
    for (int wavelength = 560; wavelength <= 730; wavelength += 10) spectrum.values[BandOf(wavelength)] = 0.0f;
    DensityResult densities = Untouched();
    EXPECT_EQ(_SpectrumToDensity(spectrum.values, &densities, 0), CALCOLOR_ERR_DENSITY);
    EXPECT_EQ(densities.red, SPEKTREL_NO_VALUE);
    for (float density : {densities.green, densities.blue, densities.visual}) {
        EXPECT_TRUE(std::isfinite(density));
        EXPECT_GT(density, 0.0f);
        EXPECT_LT(density, 3.0f);
    }
    // A negative sum is no more a density than a zero one.
    Spectrum sideLobe = Constant(0.0f);
    // The red sum is then -0.373, while the visual response has a positive weight at this band and
    // still gives a density.
    sideLobe.values[BandOf(580)] = 1.0f;  // status 0 red weighs -0.373 here
    densities = Untouched();
    EXPECT_EQ(_SpectrumToDensity(sideLobe.values, &densities, 0), CALCOLOR_ERR_DENSITY);
    EXPECT_EQ(densities.red, SPEKTREL_NO_VALUE);
    EXPECT_NE(densities.visual, SPEKTREL_NO_VALUE);
}

TEST(SpectrumToDensityTest, StatusesZeroAndOneDifferWhereTheirResponsesDo) {
    Spectrum spectrum{};
    // The spectrum is 0.3 at 480 nm, so the two green sums differ by only about 0.0003. That is
    // still enough to change the single precision result.
    for (int band = 0; band < kBands; ++band) spectrum.values[band] = 0.05f + 0.025f * band;
    DensityResult statusZero = Untouched();
    DensityResult statusOne = Untouched();
    ASSERT_EQ(_SpectrumToDensity(spectrum.values, &statusZero, 0), RESULT_OK);
    ASSERT_EQ(_SpectrumToDensity(spectrum.values, &statusOne, 1), RESULT_OK);
    EXPECT_EQ(statusOne.red, statusZero.red);
    EXPECT_EQ(statusOne.visual, statusZero.visual);
    EXPECT_NE(statusOne.green, statusZero.green);
    EXPECT_NE(statusOne.blue, statusZero.blue);

    // Without light at 480 nm the two green responses see the same sum.
    spectrum.values[BandOf(480)] = 0.0f;
    ASSERT_EQ(_SpectrumToDensity(spectrum.values, &statusZero, 0), RESULT_OK);
    ASSERT_EQ(_SpectrumToDensity(spectrum.values, &statusOne, 1), RESULT_OK);
    EXPECT_EQ(statusOne.green, statusZero.green);
}

TEST(SpectrumToDensityTest, BadArgumentsWriteNothing) {
    const Spectrum white = Constant(1.0f);
    // 5 is the first number past the last status; the negative values would index in front of the
    // table if they were not turned away.
    for (int32_t status : {5, -1, 100, INT32_MIN}) {
        DensityResult densities = Untouched();
        EXPECT_EQ(_SpectrumToDensity(white.values, &densities, status), CALCOLOR_ERR_ARGUMENT) << status;
        EXPECT_TRUE(SameBytes(densities, Untouched()));
    }
    DensityResult densities = Untouched();
    EXPECT_EQ(_SpectrumToDensity(nullptr, &densities, 0), CALCOLOR_ERR_ARGUMENT);
    EXPECT_TRUE(SameBytes(densities, Untouched()));
    EXPECT_EQ(_SpectrumToDensity(white.values, nullptr, 0), CALCOLOR_ERR_ARGUMENT);
}

TEST(SpectrumToDensityTest, CallerSpectrumIsNeverWritten) {
    Spectrum spectrum{};
    for (int band = 0; band < kBands; ++band) spectrum.values[band] = 0.3f + 0.01f * band;
    // The copy is taken before the call, so scaling or clamping the bands in place would show as a
    // difference in bytes.
    const Spectrum before = spectrum;
    DensityResult densities = Untouched();
    ASSERT_EQ(_SpectrumToDensity(spectrum.values, &densities, 2), RESULT_OK);
    EXPECT_EQ(std::memcmp(&spectrum, &before, sizeof spectrum), 0);
}

// Zero weights do not mask a band that is not a number: every sum takes it
// up, and every channel reports no value.
TEST(SpectrumToDensityTest, NotANumberMakesEveryChannelNoValue) {
    Spectrum spectrum = Constant(0.5f);
    // Zero times a value that is not a number is still not a number. For status 0 the red run
    // starts at 560 nm, yet this band at 500 nm spoils the red sum as well.
    spectrum.values[BandOf(500)] = std::numeric_limits<float>::quiet_NaN();
    for (int32_t status = 0; status < kDensityStatusCount; ++status) {
        DensityResult densities = Untouched();
        EXPECT_EQ(_SpectrumToDensity(spectrum.values, &densities, status), CALCOLOR_ERR_DENSITY);
        EXPECT_EQ(densities.red, SPEKTREL_NO_VALUE);
        EXPECT_EQ(densities.green, SPEKTREL_NO_VALUE);
        EXPECT_EQ(densities.blue, SPEKTREL_NO_VALUE);
        EXPECT_EQ(densities.visual, SPEKTREL_NO_VALUE);
    }
    // An infinite band gives an infinite sum where it weighs and no value
    // where its zero weight makes the product undefined.
    spectrum = Constant(0.5f);
    // Status 0 blue gives weight to 380 nm, so its sum is infinite and 2 minus its logarithm is
    // minus infinity. The visual response is zero there, and zero times infinity is not a number,
    // which gives no value. A field can therefore be infinite without carrying the no-value mark.
    spectrum.values[BandOf(380)] = std::numeric_limits<float>::infinity();
    DensityResult densities = Untouched();
    EXPECT_EQ(_SpectrumToDensity(spectrum.values, &densities, 0), CALCOLOR_ERR_DENSITY);
    EXPECT_EQ(densities.blue, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(densities.visual, SPEKTREL_NO_VALUE);
}

TEST(ResponseDensityTest, LogarithmIsRoundedToSingleBeforeTheSubtraction) {
    // A sum of 50: 2 - log10(50) computed the way the instrument does it.
    const Spectrum half = Constant(0.5f);
    float density = 0.0f;
    ASSERT_EQ(ResponseDensity(half.values, statusDensityResponses[2][kDensityGreenChannel], &density),
              RESULT_OK);
    float weightedSum = 0.0f;
    for (int band = 0; band < kBands; ++band) {
        // The sum is kept in single precision and added in band order, because another order or a
        // double total could round differently and break the exact comparison below.
        weightedSum += statusDensityResponses[2][kDensityGreenChannel][band] * half.values[band];
    }
    // The cast belongs around the logarithm alone. Subtracting in double and rounding afterwards
    // could change the last bit of 2 - 1.69897 = 0.30103.
    EXPECT_EQ(density, 2.0f - static_cast<float>(std::log10(static_cast<double>(weightedSum))));
    EXPECT_NEAR(density, 0.30103f, 1e-4f);
}

}  // namespace
}  // namespace spektrel
