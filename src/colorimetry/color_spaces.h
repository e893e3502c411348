// Conversions from tristimulus values to the colour spaces of a request
// (CIE 15 CIELAB and CIELCh, CIE xyY, Hunter Lab). Double precision; each
// returns 1 with a result and 0 without one.
#ifndef SPEKTREL_COLORIMETRY_COLOR_SPACES_H
#define SPEKTREL_COLORIMETRY_COLOR_SPACES_H

namespace spektrel {

// Below this the conversions treat a value as zero.
constexpr double TINY = 1e-37;

// CIELAB from X, Y, Z and the white point (Xn, Yn, Zn); lab receives L*, a*, b*.
int XyzToLab(double X, double Y, double Z, const double* white, double* lab);

// CIELCh from CIELAB; lch receives L*, C*ab, hab in degrees in [0, 360).
int LabToLch(double L, double a, double b, double* lch);

// C*ab exactly as LabToLch gives it (0 when L* is below TINY), for callers
// that need the chroma without the hue angle.
double LabChroma(double L, double a, double b);

// Chromaticity; out receives Y, x, y in that order.
int XyzToYxy(double X, double Y, double Z, double* out);

// Hunter Lab with Ka and Kb taken from the white point; out receives L, a, b.
int XyzToHunterLab(const double* xyz, const double* white, double* out);

}  // namespace spektrel

#endif
