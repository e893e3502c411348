#include "colorimetry/color_temperature.h"

#include <cmath>

#include "spektrel.h"

namespace spektrel {
namespace {

// The answers are trusted only on this stretch of the locus and this close to it.
constexpr float kLowestTemperature = 2300.0f;
constexpr float kHighestTemperature = 20000.0f;
constexpr float kLargestDistance = 0.1f;

// One zone of the 10 degree method: convergence point, cubic in the slope
// n = du / dv (coefficients of n^3, n^2, n, 1) and radius of the locus
// around the convergence point.
struct TemperatureZone {
    float convergenceU;
    float convergenceV;
    float cubic;
    float quadratic;
    float linear;
    float constant;
    float locusRadius;
};

constexpr TemperatureZone kBlueZone = {0.30573f, 0.22871f, -7521.8f, -38138.0f, -73423.0f,
                                       -42296.0f, 0.1337f};
constexpr TemperatureZone kDaylightZone = {0.29435f, 0.23271f, -492.95f, 397.83f, -2532.0f,
                                           2010.9f, 0.1219f};
constexpr TemperatureZone kIncandescentZone = {0.31756f, 0.17257f, -1749.9f, 1964.8f, -2073.2f,
                                               1890.0f, 0.1863f};

// The root of a single-precision sum of squares, taken in double and rounded
// back, so that the result does not depend on the platform's sqrtf.
float SingleRoot(float sumOfSquares) {
    return static_cast<float>(std::sqrt(static_cast<double>(sumOfSquares)));
}

// CIE 1960 UCS u, v of X, Y, Z. Returns 0 for a negative or NaN component
// or a denominator that is not positive.
int UniformChromaticity(float X, float Y, float Z, float* u, float* v) {
    if (!(X >= 0.0f) || !(Y >= 0.0f) || !(Z >= 0.0f)) return 0;
    const float denominator = Y * 15.0f + X + Z * 3.0f;
    if (denominator <= 0.0f) return 0;
    *u = 4.0f * X / denominator;
    *v = 6.0f * Y / denominator;
    return 1;
}

// Keeps temperature and distance only where the method is valid.
void StoreIfValid(float temperature, float distance, float* temperatureOut,
                  float* distanceOut) {
    if (temperature >= kLowestTemperature && temperature <= kHighestTemperature &&
        distance > -kLargestDistance && distance < kLargestDistance) {
        *temperatureOut = temperature;
        *distanceOut = distance;
    }
}

}  // namespace

// Correlated colour temperature, 2 degree observer, one convergence point.
int CctMethod2(float X, float Y, float Z, float* temperature, float* distance) {
    if (temperature == nullptr || distance == nullptr) return 0;
    *temperature = SPEKTREL_NO_VALUE;
    *distance = SPEKTREL_NO_VALUE;
    float u = 0.0f;
    float v = 0.0f;
    if (!UniformChromaticity(X, Y, Z, &u, &v)) return 0;
    // The isotemperature lines fan out from (0.286, 0.245); points left of
    // the convergence point or too low in v have no line through them.
    if (!(u < 0.286f && v > 0.27f)) return 1;
    const float du = u - 0.286f;
    const float dv = v - 0.245f;
    const float slope = du / dv;
    float kelvin = (((129.0f * slope + 613.0f) * slope + 1975.0f) * slope - 1376.0f) * slope +
                   2312.0f;
    // The polynomial runs low towards incandescent light; this straightens it.
    if (kelvin < 2650.0f) kelvin = kelvin * 1.1f - 265.0f;
    // The locus radius shrinks slightly with temperature.
    const float locusDistance =
        SingleRoot(dv * dv + du * du) - (0.1091f - kelvin * 0.2227f / 1000000.0f);
    StoreIfValid(kelvin, locusDistance, temperature, distance);
    return 1;
}

// Correlated colour temperature, 10 degree observer, three convergence zones.
int CctMethod10(float X, float Y, float Z, float* temperature, float* distance) {
    if (temperature == nullptr || distance == nullptr) return 0;
    *temperature = SPEKTREL_NO_VALUE;
    *distance = SPEKTREL_NO_VALUE;
    float u = 0.0f;
    float v = 0.0f;
    if (!UniformChromaticity(X, Y, Z, &u, &v)) return 0;
    const TemperatureZone* zone = &kIncandescentZone;
    if (u <= 0.71061f - 1.7728f * v) {
        zone = &kBlueZone;
    } else if (u <= 0.38469f - 0.38123f * v) {
        zone = &kDaylightZone;
    }
    const float du = u - zone->convergenceU;
    const float dv = v - zone->convergenceV;
    const float slope = du / dv;
    const float kelvin =
        ((zone->quadratic + zone->cubic * slope) * slope + zone->linear) * slope + zone->constant;
    const float locusDistance = SingleRoot(dv * dv + du * du) - zone->locusRadius;
    StoreIfValid(kelvin, locusDistance, temperature, distance);
    return 1;
}

}  // namespace spektrel
