/*
 * Checks the exported _SpectrumToColor: its result codes, the values it writes and what it leaves
 * alone. Requests start with marker values in their result fields, and byte snapshots taken before
 * the call show whether anything was written. The parameterised test runs the export and
 * spektrel::ComputeColor on equal inputs and expects the same code and the same request bytes.
 * Failures must leave the request exactly as it was.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "colorimetry/color_request.h"
#include "spektrel.h"

namespace {

constexpr float kSentinel = -12345.678f;

ColorRequest MakeRequest(int32_t colorSpace, int32_t observer, int32_t illuminant) {
    ColorRequest request;
    // Requests are compared with memcmp, so any byte not assigned below needs a fixed value too.
    std::memset(&request, 0, sizeof request);
    request.colorSpace = colorSpace;
    request.observer = observer;
    request.illuminant = illuminant;
    request.value1 = kSentinel;
    request.value2 = kSentinel;
    request.value3 = kSentinel;
    return request;
}

// A rising ramp: band 0 is 0.05 and band 10 is 0.25. Unequal bands make a mix-up of band order
// visible, which a flat spectrum could hide.
void ColouredSpectrum(float* spectrum) {
    for (int band = 0; band < SPEKTREL_SPECTRUM_BANDS; ++band) {
        spectrum[band] = 0.05f + 0.02f * static_cast<float>(band);
    }
}

TEST(SpectrumToColor, MissingPointersGive204AndWriteNothing) {
    float spectrum[SPEKTREL_SPECTRUM_BANDS];
    ColouredSpectrum(spectrum);
    ColorRequest request = MakeRequest(COLOR_LAB, OBSERVER_2_DEGREE, SPEKTREL_ILLUMINANT_D65);
    const ColorRequest before = request;
    EXPECT_EQ(_SpectrumToColor(nullptr, &request), CALCOLOR_ERR_ARGUMENT);
    EXPECT_EQ(std::memcmp(&request, &before, sizeof request), 0);
    EXPECT_EQ(_SpectrumToColor(spectrum, nullptr), CALCOLOR_ERR_ARGUMENT);
    EXPECT_EQ(_SpectrumToColor(nullptr, nullptr), CALCOLOR_ERR_ARGUMENT);
}

struct ExportCase {
    int32_t colorSpace;
    int32_t observer;
    int32_t illuminant;
    ResultCode code;
};

class SpectrumToColorCases : public ::testing::TestWithParam<ExportCase> {};

// The export hands back exactly what the computation gives, and never
// writes the caller's spectrum, whether the request succeeds or fails.
TEST_P(SpectrumToColorCases, SameAsTheComputationAndSpectrumUnchanged) {
    const ExportCase& c = GetParam();
    float spectrum[SPEKTREL_SPECTRUM_BANDS];
    ColouredSpectrum(spectrum);
    float original[SPEKTREL_SPECTRUM_BANDS];
    std::memcpy(original, spectrum, sizeof spectrum);

    ColorRequest viaExport = MakeRequest(c.colorSpace, c.observer, c.illuminant);
    // Copied rather than built anew, so both calls start from identical bytes, markers included.
    ColorRequest direct = viaExport;
    const ColorRequest before = viaExport;
    EXPECT_EQ(_SpectrumToColor(spectrum, &viaExport), c.code);
    EXPECT_EQ(spektrel::ComputeColor(original, &direct), c.code);
    EXPECT_EQ(std::memcmp(&viaExport, &direct, sizeof direct), 0);
    EXPECT_EQ(std::memcmp(spectrum, original, sizeof spectrum), 0);
    // Equality with the direct result is not enough here, since both calls could write the same
    // values before failing.
    if (c.code != RESULT_OK) {
        EXPECT_EQ(std::memcmp(&viaExport, &before, sizeof before), 0);
    } else {
        // Rules out that both calls report success without writing a result.
        EXPECT_NE(viaExport.value1, kSentinel);
    }
}

// The last number is the expected code, 0 for success. The pairs matter: COLOR_CCT works with the
// light source but gives 204 with D65, while COLOR_LAB works with D65 but gives 204 with the light
// source. Colour space 5 gives 212 with D65, which is valid for COLOR_LAB, so the colour space
// alone causes that failure.
INSTANTIATE_TEST_SUITE_P(Cases, SpectrumToColorCases,
                         ::testing::Values(ExportCase{COLOR_LAB, 0, SPEKTREL_ILLUMINANT_D65, 0},
                                           ExportCase{COLOR_LCH, 1, SPEKTREL_ILLUMINANT_A, 0},
                                           ExportCase{COLOR_XYZ, 0, SPEKTREL_ILLUMINANT_A_UV_CUT, 0},
                                           ExportCase{COLOR_YXY, 1, SPEKTREL_ILLUMINANT_F2, 0},
                                           ExportCase{COLOR_HUNTER_LAB, 0, SPEKTREL_ILLUMINANT_C, 0},
                                           ExportCase{COLOR_XYZ, 0, SPEKTREL_ILLUMINANT_LIGHT_SOURCE, 0},
                                           ExportCase{COLOR_YXY, 1, SPEKTREL_ILLUMINANT_LIGHT_SOURCE_ALT, 0},
                                           ExportCase{COLOR_CCT, 0, SPEKTREL_ILLUMINANT_LIGHT_SOURCE, 0},
                                           ExportCase{COLOR_LAB, 0, SPEKTREL_ILLUMINANT_A_UV_CUT_RECORD, 201},
                                           ExportCase{COLOR_CCT, 0, SPEKTREL_ILLUMINANT_D65, 204},
                                           ExportCase{COLOR_LAB, 0, SPEKTREL_ILLUMINANT_LIGHT_SOURCE, 204},
                                           ExportCase{5, 0, SPEKTREL_ILLUMINANT_D65, 212}));

TEST(SpectrumToColor, DarkSampleConversionFailureIs208) {
    const float black[SPEKTREL_SPECTRUM_BANDS] = {};
    // Yxy needs x = X / (X + Y + Z), and an all-zero spectrum makes that 0 / 0. The request itself
    // is valid, so the error comes from the conversion and not from the argument checks.
    ColorRequest request = MakeRequest(COLOR_YXY, 0, SPEKTREL_ILLUMINANT_D65);
    const ColorRequest before = request;
    EXPECT_EQ(_SpectrumToColor(black, &request), CALCOLOR_ERR_CONVERSION);
    EXPECT_EQ(std::memcmp(&request, &before, sizeof before), 0);
}

}  // namespace
