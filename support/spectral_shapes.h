// Smooth curves of wavelength from which the synthetic instruments and
// samples are built: reflectance peaks and absorption edges, lamp spectra.
#ifndef SPEKTREL_SUPPORT_SPECTRAL_SHAPES_H
#define SPEKTREL_SUPPORT_SPECTRAL_SHAPES_H

namespace spektrel_support {

// A Gaussian band of unit height at `centre`, 1/e half-width `width`:
// reflectance peaks, optical brighteners, LED emission.
double GaussianBand(double x, double centre, double width);

// A logistic step rising from 0 to 1 around `centre` over about `width`: the
// absorption edge of yellow, orange and red colorants, a filter's cut-on.
double LogisticStep(double x, double centre, double width);

// Planck's law for a black body at `temperature` kelvin, relative to its
// value at 560 nm; the wavelength in nm.
double RelativeBlackBody(double wavelengthNm, double temperature);

}  // namespace spektrel_support

#endif
