// The difference-band correction: the two measurement illuminations differ
// in a band of pixels, and the summed difference there is taken off both
// signals in a second band with per-pixel coefficients.
#ifndef SPEKTREL_PIPELINE_DIFFERENCE_BAND_H
#define SPEKTREL_PIPELINE_DIFFERENCE_BAND_H

#include <cstdint>

namespace spektrel {

// Corrects pixels i2..i3 of s1 and s2 by their coefficients times the sum of
// s2 - s1 over pixels i0..i1. Returns 0, changing nothing, unless
// 0 <= i0 < i1 < i2 < i3 <= 127.
// Argument order: condition 2 before condition 1, for the signals and for the coefficients.
int CorrectDifferenceBand(float* s2, float* s1, const float* coefficient2,
                          const float* coefficient1, const int32_t* bandIndex);

}  // namespace spektrel

#endif
