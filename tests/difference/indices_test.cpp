/*
 * Checks how a reflectance spectrum turns into brightness, or into whiteness and tint. The tests
 * work at three levels: the weight table, the helpers WeightedBandMean and WhitenessTint, and the
 * entry point _SpectrumToIndex, which fills a request according to an index. Small builders preset
 * the request with marker values, so a test can tell a written field from one left alone.
 * WhitenessTint stores its numbers even for a colour out of range, while _SpectrumToIndex must
 * leave the request unchanged on failure, and both behaviours are pinned here. The tests share no
 * mutable state and can run in any order.
 */
#include "difference/indices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "brightness_weights.h"
#include "spektrel.h"

namespace spektrel {
namespace {

constexpr int kBands = SPEKTREL_SPECTRUM_BANDS;
// Far from every result expected here and exact in float, so EXPECT_EQ can prove that a field was
// not written.
constexpr float kUntouched = -777.0f;
constexpr int32_t kIlluminantWordUntouched = 0x5A5A5A5A;

struct Spectrum {
    float values[kBands];
};

Spectrum Constant(float value) {
    Spectrum spectrum{};
    for (float& band : spectrum.values) band = value;
    return spectrum;
}

// Integer division truncates, so pass multiples of 10 from 380 upwards: 460 gives band 8, but 465
// would give 8 as well and 375 would give 0.
int BandOf(int wavelength) { return (wavelength - 380) / 10; }

// Observer and illuminant are inputs here; whiteness and tint start as markers because they are
// the outputs.
IndexRequest WhitenessRequest(int32_t observer, int32_t illuminant) {
    IndexRequest request{};
    request.observerOrBrightness.observer = observer;
    request.illuminant = illuminant;
    request.whiteness = kUntouched;
    request.tint = kUntouched;
    return request;
}

// For brightness the observerOrBrightness member is the output, so it holds a marker instead of an
// observer. The other three fields are markers too, since a brightness call must not write them.
IndexRequest BrightnessRequest() {
    IndexRequest request{};
    request.observerOrBrightness.brightness = kUntouched;
    request.illuminant = kIlluminantWordUntouched;
    request.whiteness = kUntouched;
    request.tint = kUntouched;
    return request;
}

// Compares bit patterns, so a write to any field shows up, and a NaN would equal an identical NaN,
// which == would deny.
bool SameBytes(const IndexRequest& first, const IndexRequest& second) {
    return std::memcmp(&first, &second, sizeof first) == 0;
}

TEST(BrightnessWeightsTest, IsoR457WeightsCoverFourHundredToFiveHundredTen) {
    double total = 0.0;
    for (int band = 0; band < kBrightnessBandCount; ++band) {
        total += brightnessWeights[band];
        const int wavelength = 380 + 10 * band;
        if (wavelength < 400 || wavelength > 510) {
            EXPECT_EQ(brightnessWeights[band], 0.0) << wavelength;
        } else {
            EXPECT_GT(brightnessWeights[band], 0.0) << wavelength;
        }
    }
    // Decimal weights such as 0.3 have no exact binary form, so the sum needs a small tolerance
    // while single entries are compared exactly.
    EXPECT_NEAR(total, 468.5, 1e-9);
    EXPECT_EQ(brightnessWeights[BandOf(460)], 100.0);
    EXPECT_EQ(brightnessWeights[BandOf(400)], 1.0);
    EXPECT_EQ(brightnessWeights[BandOf(510)], 0.3);
}

TEST(SpectrumToIndexTest, BrightnessOfThePerfectDiffuserIsHundred) {
    for (int32_t index : {INDEX_BRIGHTNESS, INDEX_BRIGHTNESS_ALT}) {
        const Spectrum white = Constant(1.0f);
        IndexRequest request = BrightnessRequest();
        ASSERT_EQ(_SpectrumToIndex(white.values, &request, index), RESULT_OK);
        // Exact equality holds because the weighted sum and the weight total are the same number
        // when every band is 1.0.
        EXPECT_EQ(request.observerOrBrightness.brightness, 100.0f);
        EXPECT_EQ(request.illuminant, kIlluminantWordUntouched);
        EXPECT_EQ(request.whiteness, kUntouched);
        EXPECT_EQ(request.tint, kUntouched);
    }
}

TEST(SpectrumToIndexTest, BrightnessSeesOnlyTheBlueBands) {
    Spectrum spectrum = Constant(0.9f);
    // Zeroes bands 2 to 13, which are all the bands with a weight above zero. The 0.9 left
    // elsewhere is multiplied by zero, so the result must be exactly 0.
    for (int wavelength = 400; wavelength <= 510; wavelength += 10) spectrum.values[BandOf(wavelength)] = 0.0f;
    IndexRequest request = BrightnessRequest();
    ASSERT_EQ(_SpectrumToIndex(spectrum.values, &request, INDEX_BRIGHTNESS), RESULT_OK);
    EXPECT_EQ(request.observerOrBrightness.brightness, 0.0f);

    // Light only at 460 nm, the peak of the weighting: 100 / 468.5 of it counts.
    Spectrum peak = Constant(0.0f);
    peak.values[BandOf(460)] = 1.0f;
    request = BrightnessRequest();
    ASSERT_EQ(_SpectrumToIndex(peak.values, &request, INDEX_BRIGHTNESS), RESULT_OK);
    EXPECT_FLOAT_EQ(request.observerOrBrightness.brightness, static_cast<float>(100.0 * 100.0 / 468.5));
}

TEST(SpectrumToIndexTest, BothBrightnessTypesGiveTheSameNumber) {
    Spectrum spectrum{};
    // A ramp gives each band its own value, so weights shifted by one band would change the
    // result; a constant spectrum would hide that.
    for (int band = 0; band < kBands; ++band) spectrum.values[band] = 0.2f + 0.021f * band;
    IndexRequest first = BrightnessRequest();
    IndexRequest second = BrightnessRequest();
    ASSERT_EQ(_SpectrumToIndex(spectrum.values, &first, INDEX_BRIGHTNESS), RESULT_OK);
    ASSERT_EQ(_SpectrumToIndex(spectrum.values, &second, INDEX_BRIGHTNESS_ALT), RESULT_OK);
    EXPECT_TRUE(SameBytes(first, second));
    double weighted = 0.0;
    for (int band = 0; band < kBands; ++band) weighted += spectrum.values[band] * brightnessWeights[band];
    // The reference is summed in double but the request holds a float, hence the tolerance.
    EXPECT_NEAR(first.observerOrBrightness.brightness, 100.0 * weighted / 468.5, 1e-4);
}

TEST(SpectrumToIndexTest, WeightedBandMeanDividesByTheWeightTotal) {
    const Spectrum spectrum = Constant(0.25f);
    // Without the division by 468.5 the result would be 117.125 instead of 0.25.
    EXPECT_DOUBLE_EQ(WeightedBandMean(spectrum.values, brightnessWeights), 0.25);
}

// Constant 1.0 sits at the white point of every table: W = Y = 100, T = 0.
TEST(SpectrumToIndexTest, PerfectDiffuserIsHundredWhiteWithoutTint) {
    const Spectrum white = Constant(1.0f);
    for (int32_t illuminant : {SPEKTREL_ILLUMINANT_C, SPEKTREL_ILLUMINANT_D50, SPEKTREL_ILLUMINANT_D65}) {
        for (int32_t observer : {OBSERVER_2_DEGREE, OBSERVER_10_DEGREE}) {
            IndexRequest request = WhitenessRequest(observer, illuminant);
            ASSERT_EQ(_SpectrumToIndex(white.values, &request, INDEX_WHITENESS_TINT), RESULT_OK)
                << illuminant << " " << observer;
            // The white points are rounded to four decimals, so a constant spectrum lands near
            // them, not on them. An x error of 0.00005 alone moves W by 0.04 and T by up to 0.05.
            EXPECT_NEAR(request.whiteness, 100.0f, 0.1f) << illuminant << " " << observer;
            EXPECT_NEAR(request.tint, 0.0f, 0.1f) << illuminant << " " << observer;
            EXPECT_EQ(request.observerOrBrightness.observer, observer);
            EXPECT_EQ(request.illuminant, illuminant);
        }
    }
}

TEST(SpectrumToIndexTest, WhitenessFailuresLeaveTheRequestAlone) {
    const Spectrum white = Constant(1.0f);
    const Spectrum grey = Constant(0.5f);  // W about 50, far above 5Y - 280 = -30
    const Spectrum black = Constant(0.0f);  // no chromaticity: the colour step fails
    struct Case {
        const Spectrum* spectrum;
        int32_t illuminant;
    };
    // The illuminant varies with a white spectrum, so only the missing white point can fail; grey
    // and black use supported illuminants, so only the colour can fail.
    for (const Case& testCase : {Case{&white, SPEKTREL_ILLUMINANT_A}, Case{&white, SPEKTREL_ILLUMINANT_USER},
                                 Case{&white, SPEKTREL_ILLUMINANT_ID65}, Case{&white, SPEKTREL_ILLUMINANT_LIGHT_SOURCE},
                                 Case{&white, -1}, Case{&white, 300}, Case{&grey, SPEKTREL_ILLUMINANT_D65},
                                 Case{&black, SPEKTREL_ILLUMINANT_C}}) {
        // The request is a copy of before, so the comparison also covers the input fields, not
        // just the two outputs.
        const IndexRequest before = WhitenessRequest(OBSERVER_2_DEGREE, testCase.illuminant);
        IndexRequest request = before;
        EXPECT_EQ(_SpectrumToIndex(testCase.spectrum->values, &request, INDEX_WHITENESS_TINT),
                  CALCOLOR_ERR_INDEX)
            << testCase.illuminant;
        EXPECT_TRUE(SameBytes(request, before)) << testCase.illuminant;
    }
}

TEST(SpectrumToIndexTest, BadArgumentsAreRejectedBeforeAnyWork) {
    const Spectrum white = Constant(1.0f);
    // 3 and -1 lie just outside the indices 0 to 2 used further down. Spectrum and request are
    // valid, so the index alone causes the argument error.
    for (int32_t index : {3, -1, 255, INT32_MIN}) {
        const IndexRequest before = WhitenessRequest(OBSERVER_2_DEGREE, SPEKTREL_ILLUMINANT_D65);
        IndexRequest request = before;
        EXPECT_EQ(_SpectrumToIndex(white.values, &request, index), CALCOLOR_ERR_ARGUMENT) << index;
        EXPECT_TRUE(SameBytes(request, before));
    }
    IndexRequest request = BrightnessRequest();
    const IndexRequest before = request;
    EXPECT_EQ(_SpectrumToIndex(nullptr, &request, INDEX_BRIGHTNESS), CALCOLOR_ERR_ARGUMENT);
    EXPECT_TRUE(SameBytes(request, before));
    // Null is tried for both kinds of index because they write different fields of the request.
    EXPECT_EQ(_SpectrumToIndex(white.values, nullptr, INDEX_BRIGHTNESS), CALCOLOR_ERR_ARGUMENT);
    EXPECT_EQ(_SpectrumToIndex(white.values, nullptr, INDEX_WHITENESS_TINT), CALCOLOR_ERR_ARGUMENT);
}

TEST(SpectrumToIndexTest, CallerSpectrumIsNeverWritten) {
    Spectrum spectrum{};
    for (int band = 0; band < kBands; ++band) spectrum.values[band] = 0.9f - 0.001f * band;
    const Spectrum before = spectrum;
    for (int32_t index : {0, 1, 2}) {
        IndexRequest request = WhitenessRequest(OBSERVER_10_DEGREE, SPEKTREL_ILLUMINANT_D65);
        // The status is ignored on purpose: the spectrum must stay unchanged whether the call
        // succeeds or fails.
        _SpectrumToIndex(spectrum.values, &request, index);
        EXPECT_EQ(std::memcmp(&spectrum, &before, sizeof spectrum), 0);
    }
}

TEST(SpectrumToIndexTest, NotANumberNeverCrashesAndNeverPasses) {
    Spectrum spectrum = Constant(1.0f);
    spectrum.values[BandOf(460)] = std::numeric_limits<float>::quiet_NaN();
    IndexRequest request = BrightnessRequest();
    // Brightness has no range check, so the NaN travels through the weighted sum and is returned
    // with RESULT_OK.
    ASSERT_EQ(_SpectrumToIndex(spectrum.values, &request, INDEX_BRIGHTNESS), RESULT_OK);
    EXPECT_TRUE(std::isnan(request.observerOrBrightness.brightness));

    const IndexRequest before = WhitenessRequest(OBSERVER_2_DEGREE, SPEKTREL_ILLUMINANT_D65);
    request = before;
    // Whiteness has limits, and every ordered comparison with NaN is false. The checks must
    // therefore ask whether a value is inside the range; asking whether it is outside would let
    // NaN through.
    EXPECT_EQ(_SpectrumToIndex(spectrum.values, &request, INDEX_WHITENESS_TINT), CALCOLOR_ERR_INDEX);
    EXPECT_TRUE(SameBytes(request, before));

    double whiteness = 0.0;
    double tint = 0.0;
    // Calls the helper directly with a NaN luminance, so the rejection cannot come from an earlier
    // colour step.
    EXPECT_EQ(WhitenessTint(std::numeric_limits<double>::quiet_NaN(), 0.3127, 0.3290, 0,
                            SPEKTREL_ILLUMINANT_D65, &whiteness, &tint),
              0);
}

// At the white point itself W = Y and T = 0 exactly, which pins each entry
// of the white-point table; a small x shift shows the tint factor.
TEST(WhitenessTintTest, WhitePointsAndTintFactorsPerObserver) {
    struct Case {
        int32_t illuminant;
        int32_t observer;
        double whiteX;
        double whiteY;
        double tintFactor;
    };
    // Observer 0 selects the 2 degree row; 7 and -2 show that other non-zero values behave like 1,
    // the 10 degree row.
    for (const Case& testCase : {Case{1, 0, 0.3101, 0.3161, 1000.0}, Case{1, 1, 0.3104, 0.3191, 900.0},
                                 Case{2, 0, 0.3457, 0.3585, 1000.0}, Case{2, 1, 0.3477, 0.3595, 900.0},
                                 Case{3, 0, 0.3127, 0.3290, 1000.0}, Case{3, 1, 0.3138, 0.3310, 900.0},
                                 Case{3, 7, 0.3138, 0.3310, 900.0}, Case{3, -2, 0.3138, 0.3310, 900.0}}) {
        double whiteness = 0.0;
        double tint = 0.0;
        ASSERT_EQ(WhitenessTint(100.0, testCase.whiteX, testCase.whiteY, testCase.observer,
                                testCase.illuminant, &whiteness, &tint),
                  1);
        EXPECT_EQ(whiteness, 100.0);
        EXPECT_EQ(tint, 0.0);
        // Lowering x by 0.001 adds 800 x 0.001 = 0.8 to W and 1000 x 0.001 = 1 to T, or 0.9 with
        // the factor 900. Both stay well inside the limits, so the call still succeeds.
        ASSERT_EQ(WhitenessTint(100.0, testCase.whiteX - 0.001, testCase.whiteY, testCase.observer,
                                testCase.illuminant, &whiteness, &tint),
                  1);
        EXPECT_NEAR(tint, testCase.tintFactor * 0.001, 1e-9);
        EXPECT_NEAR(whiteness, 100.8, 1e-9);
    }
}

TEST(WhitenessTintTest, OnlyIlluminantsCD50AndD65HaveAWhitePoint) {
    // Luminance and chromaticity are those of a valid D65 white, leaving the illuminant as the
    // only reason to fail. 0 and 4 are the direct neighbours of the supported 1 to 3.
    for (int32_t illuminant : {0, 4, 13, 14, 160, 255, -1}) {
        double whiteness = 0.0;
        double tint = 0.0;
        EXPECT_EQ(WhitenessTint(100.0, 0.3127, 0.3290, 0, illuminant, &whiteness, &tint), 0)
            << illuminant;
    }
}

// The range of validity is strict at all three limits. The shifts below are
// binary fractions, so W and T land exactly on the limits.
TEST(WhitenessTintTest, ValidityLimitsAreStrict) {
    const double whiteX = 0.3127;
    const double whiteY = 0.3290;
    double whiteness = 0.0;
    double tint = 0.0;

    // W = 40 with 5Y - 280 well above it: x and y pushed by 1/64 and 3/128.
    const double shiftedX = whiteX + 0.015625;
    const double shiftedY = whiteY + 0.0234375;
    // W = 92.34375 - 800/64 - 1700 x 3/128 = 92.34375 - 12.5 - 39.84375 = 40. T is -15.625 +
    // 15.234375 = -0.390625, so only the lower limit of W can reject.
    EXPECT_EQ(WhitenessTint(92.34375, shiftedX, shiftedY, 0, 3, &whiteness, &tint), 0);
    // Reading W after a rejection relies on the outputs being stored before the limits are tested.
    EXPECT_EQ(whiteness, 40.0);
    EXPECT_EQ(WhitenessTint(92.35, shiftedX, shiftedY, 0, 3, &whiteness, &tint), 1);

    // W = 5Y - 280 at Y = 70 on the white point.
    EXPECT_EQ(WhitenessTint(70.0, whiteX, whiteY, 0, 3, &whiteness, &tint), 0);
    EXPECT_EQ(whiteness, 70.0);
    // At Y = 70.01 the upper limit is 5 x 70.01 - 280 = 70.05, just above W = 70.01.
    EXPECT_EQ(WhitenessTint(70.01, whiteX, whiteY, 0, 3, &whiteness, &tint), 1);

    // |T| = 3: 12.625 / 650 and its kind have no exact binary form, so step
    // through x shifts of n / 16384 and the neighbouring y values until the
    // formula lands exactly on 3; mirroring both shifts then gives exactly -3.
    int exactHits = 0;
    for (int shiftSteps = 64; shiftSteps < 400; ++shiftSteps) {
        const double shiftX = shiftSteps / 16384.0;
        // Solves T = 1000 x shiftX - 650 x (whiteY - y) = 3 for y. With 256 steps, shiftX is 1/64
        // and y lies 12.625 / 650, about 0.0194, below the white point.
        const double targetY = whiteY - (1000.0 * shiftX - 3.0) / 650.0;
        double candidateY = targetY;
        // Starts eight representable values below the target; the next loop then climbs through
        // sixteen, from eight below to seven above.
        for (int step = 0; step < 8; ++step) candidateY = std::nextafter(candidateY, 0.0);
        for (int step = 0; step < 16; ++step, candidateY = std::nextafter(candidateY, 1.0)) {
            // Skips values that miss 3 by rounding. If the limit were inclusive, the exact hits
            // would be accepted and skipped too, and the count check at the end would fail.
            if (WhitenessTint(150.0, whiteX - shiftX, candidateY, 0, 3, &whiteness, &tint) != 0 ||
                tint != 3.0) {
                continue;
            }
            ++exactHits;
            // Proves that W is inside its own limits, 40 and 470 for Y = 150, so the tint alone
            // caused the rejection.
            ASSERT_GT(whiteness, 40.0);
            ASSERT_LT(whiteness, 5.0 * 150.0 - 280.0);
            const double mirroredY = whiteY + (whiteY - candidateY);
            EXPECT_EQ(WhitenessTint(150.0, whiteX + shiftX, mirroredY, 0, 3, &whiteness, &tint), 0);
            EXPECT_EQ(tint, -3.0);
            ASSERT_GT(whiteness, 40.0);
        }
        // Just inside the limit the same pair is accepted.
        EXPECT_EQ(WhitenessTint(150.0, whiteX - shiftX + 1e-6, targetY, 0, 3, &whiteness, &tint), 1)
            << shiftSteps;
    }
    // Without this check the test would pass even if no candidate ever reached 3 and the limit was
    // never tried.
    EXPECT_GT(exactHits, 0);
}

}  // namespace
}  // namespace spektrel
