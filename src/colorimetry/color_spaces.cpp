#include "colorimetry/color_spaces.h"

#include <cmath>

namespace spektrel {
namespace {

// CIELAB constants as CIE 15 tabulates them. The linear branch of L* keeps
// 903.29 rather than 116 * 7.787 (903.292): the committed output table
// (tests/interface/output_table.expected) pins the lightness of dark colours
// made with 903.29.
constexpr double kLabLinearLimit = 0.008856;
constexpr double kLabLinearSlope = 7.787;
constexpr double kLabScale = 116.0;
constexpr double kLabOffset = 16.0;
constexpr double kLightnessLinearSlope = 903.29;
constexpr double kRedGreenScale = 500.0;
constexpr double kYellowBlueScale = 200.0;
constexpr double kCubeRootExponent = 0.3333333333333333;

constexpr double kPi = 3.141592653589793;
constexpr double kFullTurnDegrees = 360.0;

// Hunter Lab: L scale, and the factors that give Ka and Kb from the white point.
constexpr double kHunterLightnessScale = 100.0;
constexpr double kHunterRedGreenScale = 175.0;
constexpr double kHunterYellowBlueScale = 70.0;
constexpr double kHunterRedGreenWhiteFactor = 0.0102;
constexpr double kHunterYellowBlueWhiteFactor = 0.00847;

// Tristimulus sums may come out as tiny negatives from negative weights; the
// conversions read anything below TINY as no light at all.
double ZeroBelowTiny(double value) { return value < TINY ? 0.0 : value; }

// The CIELAB compression f(t) of one channel; for the Y channel `lightness`
// also receives L*. A white component of zero counts as t = 0 with L* = 0.
double LabCompression(double channel, double whiteComponent, double* lightness) {
    if (whiteComponent < TINY) {
        *lightness = 0.0;
        return (0.0 * kLabLinearSlope * kLabScale + kLabOffset) / kLabScale;
    }
    const double ratio = channel / whiteComponent;
    if (ratio > kLabLinearLimit) {
        const double compressed = std::pow(ratio, kCubeRootExponent);
        *lightness = kLabScale * compressed - kLabOffset;
        return compressed;
    }
    *lightness = kLightnessLinearSlope * ratio;
    return (ratio * kLabLinearSlope * kLabScale + kLabOffset) / kLabScale;
}

}  // namespace

// CIE 1976 L*a*b* (CIE 15) relative to the white point of the weighting table.
int XyzToLab(double X, double Y, double Z, const double* white, double* lab) {
    if (lab == nullptr || white == nullptr) return 0;
    double unusedLightness = 0.0;
    double lightness = 0.0;
    const double compressedX = LabCompression(ZeroBelowTiny(X), white[0], &unusedLightness);
    const double compressedY = LabCompression(ZeroBelowTiny(Y), white[1], &lightness);
    const double compressedZ = LabCompression(ZeroBelowTiny(Z), white[2], &unusedLightness);
    lab[0] = lightness;
    lab[1] = kRedGreenScale * (compressedX - compressedY);
    lab[2] = kYellowBlueScale * (compressedY - compressedZ);
    return 1;
}

// CIE 1976 chroma C*ab (CIE 15) from L*a*b*.
double LabChroma(double L, double a, double b) {
    // Without lightness there is no colour to speak of.
    if (L < TINY) return 0.0;
    return std::sqrt(b * b + a * a);
}

// CIE 1976 L*C*ab hab (CIE 15) from L*a*b*, hue angle in degrees.
int LabToLch(double L, double a, double b, double* lch) {
    if (lch == nullptr) return 0;
    // Without lightness there is no colour to speak of: chroma and hue are
    // reported as zero whatever a* and b* say.
    if (L < TINY) {
        lch[0] = 0.0;
        lch[1] = 0.0;
        lch[2] = 0.0;
        return 1;
    }
    lch[0] = L;
    lch[1] = LabChroma(L, a, b);
    if (std::fabs(a) < TINY && std::fabs(b) < TINY) {
        // A neutral colour has no hue; 0 keeps the value defined.
        lch[2] = 0.0;
        return 1;
    }
    double hue = std::atan2(b, a) * 180.0 / kPi;
    if (hue < 0.0) hue += kFullTurnDegrees;
    lch[2] = hue;
    return 1;
}

// CIE 1931 chromaticity coordinates x, y with the luminance factor Y.
int XyzToYxy(double X, double Y, double Z, double* out) {
    if (out == nullptr) return 0;
    const double clampedX = ZeroBelowTiny(X);
    const double clampedY = ZeroBelowTiny(Y);
    const double clampedZ = ZeroBelowTiny(Z);
    const double total = clampedY + clampedX + clampedZ;
    // Black has no chromaticity.
    if (std::fabs(total) < TINY) return 0;
    out[0] = clampedY;
    out[1] = clampedX / total;
    out[2] = clampedY / total;
    return 1;
}

// Hunter L, a, b (1958 form, ASTM E308) with Ka and Kb from the white point.
int XyzToHunterLab(const double* xyz, const double* white, double* out) {
    if (xyz == nullptr || white == nullptr || out == nullptr) return 0;
    if (white[0] < TINY) return 0;
    const double ratioX = xyz[0] / white[0];
    if (white[1] < TINY) return 0;
    const double ratioY = xyz[1] / white[1];
    if (white[2] < TINY) return 0;
    const double ratioZ = xyz[2] / white[2];
    // The opponent axes are divided by sqrt(Y/Yn): black has no Hunter colour.
    if (ratioY < TINY) return 0;
    out[0] = kHunterLightnessScale * std::sqrt(ratioY);
    out[1] = kHunterRedGreenScale * std::sqrt(kHunterRedGreenWhiteFactor * white[0] / ratioY) *
             (ratioX - ratioY);
    out[2] = kHunterYellowBlueScale * std::sqrt(kHunterYellowBlueWhiteFactor * white[2] / ratioY) *
             (ratioY - ratioZ);
    return 1;
}

}  // namespace spektrel
