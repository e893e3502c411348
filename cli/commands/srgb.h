// Display colours for swatches: CIE XYZ (D65, 2°) to sRGB, IEC 61966-2-1.
#ifndef SPEKTREL_CLI_SRGB_H
#define SPEKTREL_CLI_SRGB_H

#include <array>
#include <string>

namespace spektrel::cli {

// 8-bit sRGB of XYZ on the scale Y = 100 for the perfect diffuser, clipped to the gamut.
std::array<int, 3> XyzToSrgb8(double x, double y, double z);

// "#rrggbb"
std::string HexColor(const std::array<int, 3>& rgb);

}  // namespace spektrel::cli

#endif
