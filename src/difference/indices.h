// Whiteness, tint and brightness indices of a 36-band reflectance spectrum:
// ISO 2470 brightness (R457) and CIE whiteness W and tint T.
#ifndef SPEKTREL_DIFFERENCE_INDICES_H
#define SPEKTREL_DIFFERENCE_INDICES_H

#include "spektrel.h"

namespace spektrel {

// The whole index computation behind _SpectrumToIndex. Types 0 and 2 write
// the brightness into the first word of the request, type 1 whiteness and
// tint into the last two. Returns 0, 204 or 209; on failure the request is
// untouched.
ResultCode ComputeIndex(const float* spectrum, IndexRequest* request, int32_t index);

// Weighted mean of the 36 bands: sum(value x weight) / sum(weight), both sums
// in double precision in wavelength order.
double WeightedBandMean(const float* spectrum, const double* weights);

// CIE whiteness W and tint T (CIE 15) from the luminance factor Y and the
// chromaticity x, y of the sample, against the white point of the
// illuminant (1 C, 2 D50, 3 D65) and observer (0 = 2 degree, any other
// value 10 degree). Returns 1 when W and T lie inside the range where the
// formulas hold, 0 otherwise or for an illuminant without a white point.
int WhitenessTint(double luminance, double chromaticityX, double chromaticityY, int32_t observer,
                  int32_t illuminant, double* whiteness, double* tint);

}  // namespace spektrel

#endif
