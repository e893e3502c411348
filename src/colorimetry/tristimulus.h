// Tristimulus integration of a spectrum: weighted 10 nm sums for reflectance,
// colour-matching sums in photometric units for a light source.
#ifndef SPEKTREL_COLORIMETRY_TRISTIMULUS_H
#define SPEKTREL_COLORIMETRY_TRISTIMULUS_H

namespace spektrel {

// The light-source path samples the spectrum every 5 nm from 360 to 730 nm.
constexpr int kSourceSampleCount = 75;

// X, Y, Z of a 36-band reflectance (380 ... 730 nm) with a 43-node weighting
// table (ASTM E308 weights for 360 ... 780 nm, X, Y, Z runs); the 380 and
// 730 nm values stand in for the nodes outside the measured range. Sums
// below 1e-37 become 0. Returns 0 when an argument is missing.
int WeightedTristimulus(const float* spectrum, const double* weights, double* xyz);

// The 36 bands of a light source on the 5 nm grid from 360 nm: the 380 nm
// value held below 380 nm, the mean of the two neighbours between bands.
void SourceSpectrumOnFiveNanometreGrid(const float* spectrum, float* sourceSamples);

// X, Y, Z of a light source in photometric units (683 lm/W, CIE 15) from
// its 75 samples at 5 nm from 360 nm and a 1 nm colour-matching table;
// the 730 nm sample stands in for 735 ... 780 nm. Returns 0 when an
// argument is missing.
int SourceTristimulus(const float* sourceSamples, const double* colorMatching, double* xyz);

}  // namespace spektrel

#endif
