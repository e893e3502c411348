#include "srgb.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace spektrel::cli {
namespace {

// The sRGB transfer function (IEC 61966-2-1, 5.2): linear segment near black, 2.4 power above.
double Encode(double linear) {
    const double clipped = std::clamp(linear, 0.0, 1.0);
    return clipped <= 0.0031308 ? 12.92 * clipped : 1.055 * std::pow(clipped, 1.0 / 2.4) - 0.055;
}

}  // namespace

// The IEC 61966-2-1 matrix from XYZ (D65 white, Y = 1) to linear sRGB, then encoding.
std::array<int, 3> XyzToSrgb8(double x, double y, double z) {
    x /= 100.0;
    y /= 100.0;
    z /= 100.0;
    const double linear[3] = {
        3.2406 * x - 1.5372 * y - 0.4986 * z,
        -0.9689 * x + 1.8758 * y + 0.0415 * z,
        0.0557 * x - 0.2040 * y + 1.0570 * z,
    };
    std::array<int, 3> rgb{};
    for (int c = 0; c < 3; ++c)
        rgb[static_cast<std::size_t>(c)] = static_cast<int>(std::lround(Encode(linear[c]) * 255.0));
    return rgb;
}

// CIE 15 CIELAB inverted against the D65 2° white (95.047, 100, 108.883), then the matrix above;
// outside the gamut when a linear component leaves [0, 1] by more than rounding.
SrgbSwatch LabToSrgbSwatch(double L, double a, double b) {
    const double fy = (L + 16.0) / 116.0;
    const double fx = fy + a / 500.0;
    const double fz = fy - b / 200.0;
    const auto inverse = [](double f) { return f > 6.0 / 29.0 ? f * f * f : (116.0 * f - 16.0) / 903.3; };
    const double x = 95.047 * inverse(fx), y = 100.0 * (L > 8.0 ? fy * fy * fy : L / 903.3), z = 108.883 * inverse(fz);
    const double linear[3] = {
        (3.2406 * x - 1.5372 * y - 0.4986 * z) / 100.0,
        (-0.9689 * x + 1.8758 * y + 0.0415 * z) / 100.0,
        (0.0557 * x - 0.2040 * y + 1.0570 * z) / 100.0,
    };
    SrgbSwatch swatch;
    for (double component : linear) swatch.inGamut = swatch.inGamut && component >= -0.001 && component <= 1.001;
    swatch.rgb = XyzToSrgb8(x, y, z);
    return swatch;
}

// CSS hex notation.
std::string HexColor(const std::array<int, 3>& rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    return text;
}

}  // namespace spektrel::cli
