#include "difference/indices.h"

#include <cmath>
#include <cstring>

#include "brightness_weights.h"
#include "colorimetry/color_request.h"

namespace spektrel {
namespace {

// Chromaticity (xn, yn) of the perfect diffuser, the point W and T are
// measured from.
struct WhitePoint {
    double x;
    double y;
};

// Rows: illuminants C, D50, D65; columns: 2 degree, 10 degree. The C 2 degree
// yn is 0.3161, as the whiteness formula was defined with.
constexpr WhitePoint kWhitenessWhitePoints[3][2] = {
    {{0.3101, 0.3161}, {0.3104, 0.3191}},
    {{0.3457, 0.3585}, {0.3477, 0.3595}},
    {{0.3127, 0.3290}, {0.3138, 0.3310}},
};

// Tint factor k: the tint scale differs between the two observers.
constexpr double kTintFactor2Degree = 1000.0;
constexpr double kTintFactor10Degree = 900.0;

// The observer word of the request is an integer in the same 32 bits where
// the brightness result goes as a float; copying the bytes reads it without
// caring which of the two the host wrote last.
int32_t RequestObserver(const IndexRequest* request) {
    int32_t observer = 0;
    std::memcpy(&observer, &request->observerOrBrightness, sizeof observer);
    return observer;
}

// ISO 2470 brightness (R457) in percent, stored into the first request word.
ResultCode StoreBrightness(const float* spectrum, IndexRequest* request) {
    const double brightness = 100.0 * WeightedBandMean(spectrum, brightnessWeights);
    request->observerOrBrightness.brightness = static_cast<float>(brightness);
    return RESULT_OK;
}

// CIE whiteness and tint of the spectrum; failures are thrown as 209.
void StoreWhitenessTint(const float* spectrum, IndexRequest* request) {
    const int32_t observer = RequestObserver(request);
    const int32_t illuminant = request->illuminant;
    ColorRequest colorRequest = {};
    colorRequest.colorSpace = COLOR_YXY;
    colorRequest.observer = observer;
    colorRequest.illuminant = illuminant;
    // Why the colour computation failed is no concern of the index: the
    // index simply cannot be given.
    if (ComputeColor(spectrum, &colorRequest) != RESULT_OK) throw CALCOLOR_ERR_INDEX;
    const double chromaticityX = colorRequest.value1;
    const double chromaticityY = colorRequest.value2;
    const double luminance = colorRequest.value3;
    double whiteness = 0.0;
    double tint = 0.0;
    if (!WhitenessTint(luminance, chromaticityX, chromaticityY, observer, illuminant, &whiteness,
                       &tint)) {
        throw CALCOLOR_ERR_INDEX;
    }
    request->whiteness = static_cast<float>(whiteness);
    request->tint = static_cast<float>(tint);
}

}  // namespace

// Weighted mean of a 36-band spectrum (used with the ISO 2470 R457 weights).
double WeightedBandMean(const float* spectrum, const double* weights) {
    double weightedSum = 0.0;
    double weightTotal = 0.0;
    for (int band = 0; band < kBrightnessBandCount; ++band) {
        weightedSum += static_cast<double>(spectrum[band]) * weights[band];
        weightTotal += weights[band];
    }
    return weightedSum / weightTotal;
}

// CIE whiteness W and tint T (CIE 15) with their range of validity.
int WhitenessTint(double luminance, double chromaticityX, double chromaticityY, int32_t observer,
                  int32_t illuminant, double* whiteness, double* tint) {
    if (whiteness == nullptr || tint == nullptr) return 0;
    // Whiteness is defined for daylight-like illuminants only.
    if (illuminant < SPEKTREL_ILLUMINANT_C || illuminant > SPEKTREL_ILLUMINANT_D65) return 0;
    const int observerSlot = observer == OBSERVER_2_DEGREE ? 0 : 1;
    const WhitePoint white = kWhitenessWhitePoints[illuminant - SPEKTREL_ILLUMINANT_C][observerSlot];
    const double tintFactor =
        observer == OBSERVER_2_DEGREE ? kTintFactor2Degree : kTintFactor10Degree;

    const double whitenessValue =
        luminance + 800.0 * (white.x - chromaticityX) + 1700.0 * (white.y - chromaticityY);
    const double tintValue =
        tintFactor * (white.x - chromaticityX) - 650.0 * (white.y - chromaticityY);
    *whiteness = whitenessValue;
    *tint = tintValue;
    // Outside this range the formulas no longer track perceived whiteness;
    // written so that a value that is not a number fails every test.
    if (whitenessValue > 40.0 && whitenessValue < 5.0 * luminance - 280.0 &&
        std::fabs(tintValue) < 3.0) {
        return 1;
    }
    return 0;
}

// Brightness (types 0 and 2) or whiteness and tint (type 1) of the spectrum.
ResultCode ComputeIndex(const float* spectrum, IndexRequest* request, int32_t index) {
    if (spectrum == nullptr || request == nullptr) return CALCOLOR_ERR_ARGUMENT;
    if (index == INDEX_BRIGHTNESS || index == INDEX_BRIGHTNESS_ALT) {
        return StoreBrightness(spectrum, request);
    }
    if (index != INDEX_WHITENESS_TINT) return CALCOLOR_ERR_ARGUMENT;
    try {
        StoreWhitenessTint(spectrum, request);
    } catch (eCALCOLOR_ERROR_TYPES code) {
        return code;
    }
    return RESULT_OK;
}

}  // namespace spektrel
