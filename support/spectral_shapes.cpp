#include "support/spectral_shapes.h"

#include <cmath>

namespace spektrel_support {

// exp(-((x - centre) / width)^2).
double GaussianBand(double x, double centre, double width) {
    const double z = (x - centre) / width;
    return std::exp(-z * z);
}

// 1 / (1 + exp(-(x - centre) / width)).
double LogisticStep(double x, double centre, double width) {
    return 1.0 / (1.0 + std::exp(-(x - centre) / width));
}

// lambda^-5 / (exp(c2 / (lambda T)) - 1), over its value at 560 nm.
double RelativeBlackBody(double wavelengthNm, double temperature) {
    constexpr double kSecondRadiationConstant = 1.4388e7;  // nm K
    auto planck = [temperature](double nm) {
        return std::pow(nm, -5.0) / (std::exp(kSecondRadiationConstant / (nm * temperature)) - 1.0);
    };
    return planck(wavelengthNm) / planck(560.0);
}

}  // namespace spektrel_support
