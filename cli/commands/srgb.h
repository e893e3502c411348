// Display colours for swatches: CIE XYZ (D65, 2°) to sRGB, IEC 61966-2-1.
#ifndef SPEKTREL_CLI_SRGB_H
#define SPEKTREL_CLI_SRGB_H

#include <array>
#include <string>

namespace spektrel::cli {

// 8-bit sRGB of XYZ on the scale Y = 100 for the perfect diffuser, clipped to the gamut.
std::array<int, 3> XyzToSrgb8(double x, double y, double z);

// A display colour of CIELAB taken relative to D65 (2°): the 8-bit sRGB,
// clipped, and whether the colour lies inside the sRGB gamut before clipping.
struct SrgbSwatch {
    std::array<int, 3> rgb{};
    bool inGamut = true;
};
SrgbSwatch LabToSrgbSwatch(double L, double a, double b);

// "#rrggbb"
std::string HexColor(const std::array<int, 3>& rgb);

}  // namespace spektrel::cli

#endif
