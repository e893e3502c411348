// The host rules of host/src/rules*.cpp: each held to what the library itself
// does where the library decides (statuses, whiteness), and to the tool's
// messages where the host refuses values the library would take.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "spektrel.h"
#include "spektrel_host.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The message of a refusal, or "accepted".
template <typename Check>
std::string Answer(Check check) {
    // The starting text exposes a check that refuses without writing a message: the caller then
    // compares "untouched" with the expected answer and fails.
    char message[256] = "untouched";
    const int32_t code = check(message, sizeof message);
    if (code == SPEKTREL_HOST_ACCEPTED) return "accepted";
    // An unexpected code is recorded as a failure, but the message is still returned so that the
    // caller's comparison shows it too.
    EXPECT_EQ(code, SPEKTREL_HOST_REFUSED);
    return message;
}

TEST(HostRules, DensityStatusesAreThoseTheLibraryComputes) {
    std::vector<float> spectrum(SPEKTREL_SPECTRUM_BANDS, 0.5f);
    // The list is dense around the limit between 4 and 5 and adds negative and extreme values,
    // which a comparison of the wrong signedness would get wrong.
    for (int32_t status : {INT32_MIN, -1, 0, 1, 2, 3, 4, 5, 6, 255, INT32_MAX}) {
        DensityResult densities{};
        // Only the argument error counts as a refusal of the status; another result means that the
        // library took it.
        const bool computed = _SpectrumToDensity(spectrum.data(), &densities, status) != CALCOLOR_ERR_ARGUMENT;
        EXPECT_EQ(spektrel_host_density_status_valid(status) == 1, computed) << "status " << status;
    }
    // The loop shows only that both sides agree. These two lines fix where the limit lies, so a
    // common shift does not pass unnoticed.
    EXPECT_EQ(spektrel_host_density_status_valid(4), 1);
    EXPECT_EQ(spektrel_host_density_status_valid(5), 0);
}

TEST(HostRules, WhitenessIlluminantsAreThoseTheLibraryAnswers) {
    // The perfect diffuser lies inside the range of validity (W = 100, T = 0)
    // under every illuminant the formula knows, so 209 means the illuminant.
    std::vector<float> white(SPEKTREL_SPECTRUM_BANDS, 1.0f);
    int accepted = 0;
    // The range starts below zero and ends past 255, so neighbouring and negative numbers are put
    // to both sides, not just the known illuminants.
    for (int32_t illuminant = -2; illuminant <= 260; ++illuminant) {
        IndexRequest request{};
        request.observerOrBrightness.observer = OBSERVER_10_DEGREE;
        request.illuminant = illuminant;
        const bool library = _SpectrumToIndex(white.data(), &request, INDEX_WHITENESS_TINT) == RESULT_OK;
        EXPECT_EQ(spektrel_host_whiteness_illuminant(illuminant) == 1, library) << "illuminant " << illuminant;
        // The bool adds 0 or 1. The count below keeps the test from passing when the library and
        // the rule both refuse everything.
        accepted += library;
    }
    EXPECT_EQ(accepted, 3);  // C, D50, D65
}

TEST(HostRules, TheUserIlluminantRunsOnTheCallingThread) {
    struct Case {
        int32_t illuminant, requested, threads;
    };
    // For the user illuminant the answer is 1 whether 8 or 0 threads are requested. The others get
    // their request back unchanged, including 0.
    for (const Case& c : {Case{SPEKTREL_ILLUMINANT_USER, 8, 1}, Case{SPEKTREL_ILLUMINANT_USER, 0, 1},
                          Case{SPEKTREL_ILLUMINANT_D65, 8, 8}, Case{SPEKTREL_ILLUMINANT_D65, 0, 0},
                          Case{SPEKTREL_ILLUMINANT_LIGHT_SOURCE, 3, 3}, Case{SPEKTREL_ILLUMINANT_SPARE, 2, 2}}) {
        EXPECT_EQ(spektrel_host_illuminant_threads(c.illuminant, c.requested), c.threads) << c.illuminant;
    }
}

TEST(HostRules, ScreeningFindsTheFirstNonFiniteValueAndPercent) {
    // Expected results: firstNonFinite is an index, or -1 if there is none; largest takes in
    // finite values only and stays at -FLT_MAX without any; percent needs both the reflectance
    // flag and a largest value above 2.
    struct Case {
        std::vector<float> values;
        int32_t reflectance;
        int64_t firstNonFinite;
        float largest;
        int32_t percent;
    };
    const std::vector<Case> cases = {
        {{0.1f, 0.9f, 0.5f}, 1, -1, 0.9f, 0},
        {{0.1f, 2.0f}, 1, -1, 2.0f, 0},                  // 2 itself is a fluorescent white, not percent
        {{0.1f, 2.0001f}, 1, -1, 2.0001f, 1},
        {{45.0f, 88.0f}, 1, -1, 88.0f, 1},
        {{45.0f, 88.0f}, 0, -1, 88.0f, 0},               // spectral power is no reflectance
        {{0.5f, kNaN, kInfinity}, 1, 1, 0.5f, 0},
        {{-kInfinity, 50.0f}, 1, 0, 50.0f, 1},           // a NaN does not hide the percent
        {{kNaN}, 1, 0, -FLT_MAX, 0},
        {{}, 1, -1, -FLT_MAX, 0},
    };
    // Trace of {-inf, 50} with the flag set: index 0 is the first non-finite value, the largest
    // finite one is 50, and 50 > 2 makes it look like percent.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SpektrelHostScreening screening{};
        spektrel_host_screen_values(c.values.data(), c.values.size(), c.reflectance, &screening);
        EXPECT_EQ(screening.firstNonFinite, c.firstNonFinite) << "case " << i;
        // Exact comparison is right here, since the result is one of the inputs, or -FLT_MAX, and
        // not a computed value.
        EXPECT_EQ(screening.largestFinite, c.largest) << "case " << i;
        EXPECT_EQ(screening.looksLikePercent, c.percent) << "case " << i;
    }
    // The limit that separates the cases 2.0 and 2.0001 above.
    EXPECT_EQ(spektrel_host_largest_reflectance_factor(), 2.0);
}

TEST(HostRules, UserIlluminantsWithoutPowerALightCanHaveAreRefused) {
    struct Case {
        // The index stands for 300 + 5 * at nm, so 40 is 500 nm and 96, the last, is 780 nm.
        int at;  // index changed from an equal-energy distribution, -1 for none
        float value;
        std::string answer;
    };
    // Negative zero passes because it is not less than zero, and a single zero at 350 nm is
    // allowed. 1e38 is still a finite float but too large, while 1e29 is accepted, so the upper
    // limit lies between the two.
    const std::vector<Case> cases = {
        {-1, 0.0f, "accepted"},
        {40, -1.0f, "the power at 500 nm is negative (-1)"},
        {0, -0.0f, "accepted"},
        {0, kNaN, "the power at 300 nm is not a finite number"},
        {96, kInfinity, "the power at 780 nm is not a finite number"},
        {96, -kInfinity, "the power at 780 nm is not a finite number"},
        {96, 1e38f, "the power at 780 nm is out of range (1e+38)"},
        {10, 1e29f, "accepted"},
        {10, 0.0f, "accepted"},
    };
    for (const Case& c : cases) {
        std::vector<float> power(SPEKTREL_ILLUMINANT_SAMPLES, 1.0f);
        if (c.at >= 0) power[static_cast<std::size_t>(c.at)] = c.value;
        EXPECT_EQ(Answer([&](char* m, size_t n) {
                      return spektrel_host_check_user_illuminant(power.data(), power.size(), m, n);
                  }),
                  c.answer)
            << "value " << c.value << " at " << c.at;
    }
    // Each value is acceptable by itself here; only the distribution as a whole is refused.
    const std::vector<float> zero(SPEKTREL_ILLUMINANT_SAMPLES, 0.0f);
    EXPECT_EQ(Answer([&](char* m, size_t n) { return spektrel_host_check_user_illuminant(zero.data(), 97, m, n); }),
              "the illuminant has no power at any wavelength");
    const std::vector<float> ones(SPEKTREL_ILLUMINANT_SAMPLES, 1.0f);
    EXPECT_EQ(Answer([&](char* m, size_t n) { return spektrel_host_check_user_illuminant(ones.data(), 96, m, n); }),
              "a user illuminant has 97 values, 300 to 780 nm in 5 nm steps, not 96");
    // A null pointer is reported as 0 values, whatever count came with it.
    EXPECT_EQ(Answer([&](char* m, size_t n) { return spektrel_host_check_user_illuminant(nullptr, 97, m, n); }),
              "a user illuminant has 97 values, 300 to 780 nm in 5 nm steps, not 0");
}

TEST(HostRules, MessagesAreCutToTheBufferAndNeverNeedOne) {
    const std::vector<float> zero(SPEKTREL_ILLUMINANT_SAMPLES, 0.0f);
    // Eight bytes hold seven characters and the terminator, hence "the ill".
    char small[8] = "xxxxxxx";
    EXPECT_EQ(spektrel_host_check_user_illuminant(zero.data(), zero.size(), small, sizeof small),
              SPEKTREL_HOST_REFUSED);
    EXPECT_STREQ(small, "the ill");
    // A one-byte buffer has room for the terminator only.
    char one[1] = {'x'};
    EXPECT_EQ(spektrel_host_check_user_illuminant(zero.data(), zero.size(), one, sizeof one), SPEKTREL_HOST_REFUSED);
    EXPECT_EQ(one[0], '\0');
    // Without a buffer the message is lost, but the code must still say refused.
    EXPECT_EQ(spektrel_host_check_user_illuminant(zero.data(), zero.size(), nullptr, 0), SPEKTREL_HOST_REFUSED);
    EXPECT_EQ(spektrel_host_check_delta_e_factors(DELTA_E_CMC, 0.0f, 1.0f, 1.0f, nullptr, 0), SPEKTREL_HOST_REFUSED);
}

TEST(HostRules, ColourDifferenceFactorsMustBePositiveWhereTheFormulaReadsThem) {
    struct Case {
        int32_t formula;
        // For CMC, kL carries l and kC carries c; the messages use the names of the formula in
        // question.
        float kL, kC, kH;
        std::string answer;
    };
    // A bad factor is refused only where the formula reads it: kH of 0 passes for CMC but not for
    // CIE94. Infinity is refused along with zero, negatives and NaN, so the factor must be finite
    // as well as positive.
    const std::vector<Case> cases = {
        {DELTA_E_CMC, 2.0f, 1.0f, 1.0f, "accepted"},
        {DELTA_E_CMC, 0.0f, 1.0f, 1.0f, "the CMC factors l:c must be positive numbers; l is 0"},
        {DELTA_E_CMC, 2.0f, -1.0f, 1.0f, "the CMC factors l:c must be positive numbers; c is -1"},
        {DELTA_E_CMC, kNaN, 1.0f, 1.0f, "the CMC factors l:c must be positive numbers; l is nan"},
        {DELTA_E_CMC, 2.0f, 1.0f, 0.0f, "accepted"},  // CMC reads no kH
        {DELTA_E_CIE94, 1.0f, 1.0f, 0.0f, "the CIE94 factors kL:kC:kH must be positive numbers; kH is 0"},
        {DELTA_E_CIE94, -1.0f, 1.0f, 1.0f, "the CIE94 factors kL:kC:kH must be positive numbers; kL is -1"},
        {DELTA_E_CIEDE2000, 1.0f, kInfinity, 1.0f,
         "the CIEDE2000 factors kL:kC:kH must be positive numbers; kC is inf"},
        {DELTA_E_CIEDE2000, 1e-3f, 1.0f, 2.5f, "accepted"},
        {DELTA_E_CIE76, 0.0f, kNaN, -1.0f, "accepted"},  // reads no factor
        {DELTA_E_CIE76_ALT, 0.0f, 0.0f, 0.0f, "accepted"},
        {99, 0.0f, 0.0f, 0.0f, "accepted"},  // the library answers 204 itself
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Answer([&](char* m, size_t n) {
                      return spektrel_host_check_delta_e_factors(c.formula, c.kL, c.kC, c.kH, m, n);
                  }),
                  c.answer)
            << "formula " << c.formula;
    }
}

TEST(HostRules, RefusedFactorsAreThoseThatFalsifyTheLibrarysDifference) {
    // What the refusal protects against: the export takes these and answers 0.
    const LabColor sample{50.0f, 10.0f, -5.0f};
    const LabColor reference{52.0f, 8.0f, -4.0f};
    DeltaEResult result{};
    // The two colours differ in lightness by 2, so an l of 0 divides a difference that is not
    // zero. The library still returns RESULT_OK, and only the value shows the damage.
    const DeltaEFactors zero{0.0f, 1.0f, 1.0f};
    ASSERT_EQ(_CalcDeltaE(&result, &sample, &reference, DELTA_E_CMC, &zero), RESULT_OK);
    EXPECT_FALSE(std::isfinite(result.dE));
    // NaN passes through the arithmetic into dE, again with RESULT_OK, so a caller who looks at
    // the status alone would not notice.
    const DeltaEFactors nan{kNaN, 1.0f, 1.0f};
    ASSERT_EQ(_CalcDeltaE(&result, &sample, &reference, DELTA_E_CIEDE2000, &nan), RESULT_OK);
    EXPECT_TRUE(std::isnan(result.dE));
}

}  // namespace
