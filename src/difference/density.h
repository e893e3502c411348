// Reflection densities of a 36-band spectrum through the visual response and
// the red, green and blue responses of a densitometric status.
#ifndef SPEKTREL_DIFFERENCE_DENSITY_H
#define SPEKTREL_DIFFERENCE_DENSITY_H

#include "spektrel.h"

namespace spektrel {

// The whole density computation behind _SpectrumToDensity: visual, blue,
// green and red, each always computed. Returns 0, 204 (nothing written) or
// 207 (a channel without a positive sum holds SPEKTREL_NO_VALUE).
ResultCode ComputeDensity(const float* spectrum, DensityResult* densities, int32_t status);

// One reflection density, 2 - log10(sum of weight x value), with the sum in
// single precision. Returns 0 with the density, or 207 with SPEKTREL_NO_VALUE
// when the sum is not positive (or not a number).
ResultCode ResponseDensity(const float* spectrum, const float* response, float* density);

}  // namespace spektrel

#endif
