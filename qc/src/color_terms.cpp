// The colour terms a QC report needs that _CalcDeltaE() works out but does
// not return (ΔC*ab, ΔH*ab, the CIEDE2000 terms), and CIELAB of the
// corrected XYZ of the metamerism index.
#include <cmath>

#include "qc_internal.h"

namespace spektrel::qc {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTiny = 1e-37;  // below it the library's conversions take a value as zero

double Radians(double degrees) { return degrees * kPi / 180.0; }

// C*ab and hab as the library's L*C*h conversion gives them: 0 and 0 for a
// black colour, hab 0 for a neutral one, otherwise hab in [0, 360).
void ChromaHue(const Lab& lab, double& chroma, double& hue) {
    if (IsBlack(lab)) {
        chroma = 0.0;
        hue = 0.0;
        return;
    }
    chroma = std::sqrt(lab.b * lab.b + lab.a * lab.a);
    if (std::fabs(lab.a) < kTiny && std::fabs(lab.b) < kTiny) {
        hue = 0.0;
        return;
    }
    hue = std::atan2(lab.b, lab.a) * 180.0 / kPi;
    if (hue < 0.0) hue += 360.0;
}

// h' of CIE 142 from a' and b', in degrees.
double HuePrime(double a, double b) {
    if (a == 0.0) return b > 0.0 ? 90.0 : (b < 0.0 ? 270.0 : 0.0);
    const double angle = std::atan(b / a) * 180.0 / kPi;
    if (a < 0.0) return angle + 180.0;
    return b < 0.0 ? angle + 360.0 : (b > 0.0 ? angle : 0.0);
}

}  // namespace

bool IsBlack(const Lab& lab) { return lab.L < kTiny; }

// ΔH*ab = √|Δa*² + Δb*² − ΔC*ab²|, negative when the hue difference moved into [0, 360) exceeds 180° (CIE 15).
void ChromaHueDifferences(const Lab& sample, const Lab& standard, double& dc, double& dh) {
    double cs = 0.0, hs = 0.0, cr = 0.0, hr = 0.0;
    ChromaHue(sample, cs, hs);
    ChromaHue(standard, cr, hr);
    const double da = sample.a - standard.a;
    const double db = sample.b - standard.b;
    dc = cs - cr;
    dh = std::sqrt(std::fabs(da * da + db * db - dc * dc));
    double hueDifference = hs - hr;
    if (hueDifference < 0.0) hueDifference += 360.0;
    if (hueDifference > 180.0) dh = -dh;
}

// The weighted terms x, y, z of CIE 142-2001 whose root sum with the rotation term is ΔE00.
std::array<double, 3> Ciede2000Terms(const Lab& sample, const Lab& standard, const std::array<double, 3>& k) {
    double cs = 0.0, hs = 0.0, cr = 0.0, hr = 0.0;
    ChromaHue(sample, cs, hs);
    ChromaHue(standard, cr, hr);
    const double meanChroma = (cs + cr) / 2.0;
    const double c7 = std::pow(meanChroma, 7.0);
    const double g = 0.5 * (1.0 - std::sqrt(c7 / (c7 + std::pow(25.0, 7.0))));
    const double as = (1.0 + g) * sample.a, ar = (1.0 + g) * standard.a;
    const double cps = std::sqrt(as * as + sample.b * sample.b);
    const double cpr = std::sqrt(ar * ar + standard.b * standard.b);
    const double hps = HuePrime(as, sample.b), hpr = HuePrime(ar, standard.b);
    const double dLp = sample.L - standard.L;
    const double dCp = cps - cpr;
    double dhp = hps - hpr;
    if (dhp > 180.0) dhp -= 360.0;
    if (dhp < -180.0) dhp += 360.0;
    const double dHp = 2.0 * std::sqrt(cps * cpr) * std::sin(Radians(dhp / 2.0));
    const double meanL = (sample.L + standard.L) / 2.0;
    const double meanCp = (cps + cpr) / 2.0;
    double meanHp = (hps + hpr) / 2.0;
    if (std::fabs(hps - hpr) > 180.0) meanHp = hps + hpr < 360.0 ? (hps + hpr + 360.0) / 2.0 : (hps + hpr - 360.0) / 2.0;
    const double l50 = (meanL - 50.0) * (meanL - 50.0);
    const double sl = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
    const double sc = 1.0 + 0.045 * meanCp;
    const double t = 1.0 - 0.17 * std::cos(Radians(meanHp - 30.0)) + 0.24 * std::cos(Radians(2.0 * meanHp)) +
                     0.32 * std::cos(Radians(3.0 * meanHp + 6.0)) - 0.20 * std::cos(Radians(4.0 * meanHp - 63.0));
    const double sh = 1.0 + 0.015 * meanCp * t;
    return {dLp / (k[0] * sl), dCp / (k[1] * sc), dHp / (k[2] * sh)};
}

// CIE 15 CIELAB: f(t) = t^(1/3) above 0.008856, else (7.787·116·t + 16)/116; L* = 116·f(Y) − 16, or 903.29·t below the knee.
Lab XyzToLab(const std::array<double, 3>& xyz, const std::array<double, 3>& white) {
    double f[3];
    double ratio[3];
    for (int i = 0; i < 3; ++i) {
        ratio[i] = xyz[static_cast<std::size_t>(i)] / white[static_cast<std::size_t>(i)];
        f[i] = ratio[i] > 0.008856 ? std::cbrt(ratio[i]) : (ratio[i] * 7.787 * 116.0 + 16.0) / 116.0;
    }
    Lab lab;
    lab.L = ratio[1] > 0.008856 ? 116.0 * f[1] - 16.0 : 903.29 * ratio[1];
    lab.a = 500.0 * (f[0] - f[1]);
    lab.b = 200.0 * (f[1] - f[2]);
    return lab;
}

}  // namespace spektrel::qc
