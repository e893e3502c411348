// The user illuminant (id 14): its 5 nm distribution is interpolated to 1 nm
// and folded with the two standard observers into 10 nm weighting tables.
#ifndef SPEKTREL_COLORIMETRY_USER_ILLUMINANT_H
#define SPEKTREL_COLORIMETRY_USER_ILLUMINANT_H

#include "builtin_tables.h"
#include "spektrel.h"

namespace spektrel {

constexpr int kIlluminantSampleCount = SPEKTREL_ILLUMINANT_SAMPLES;  // 300, 305, ..., 780 nm
constexpr int kDistributionSampleCount = kColorMatchingSampleCount;  // 360, 361, ..., 780 nm

// Working arrays of the registration, zero at load and rewritten by every
// table build: the 5 nm wavelengths of an illuminant record, the 1 nm
// wavelengths of the colour-matching functions, and the user distribution
// interpolated onto them.
extern float illuminantWavelengths5nm[kIlluminantSampleCount];
extern float wavelengths1nm[kDistributionSampleCount];
extern float userDistribution1nm[kDistributionSampleCount];

// Relative spectral power at the 1 nm wavelengths `grid1nm` from the values
// `power5nm` at the 5 nm wavelengths `grid5nm`, by third-degree Lagrange
// interpolation (second degree through the first or last three points at the
// ends), all in single precision. Returns 1, or 0 for a missing array or a
// wavelength that no interval of the 5 nm grid brackets.
int InterpolateTo1nm(const float* grid5nm, const float* power5nm, const float* grid1nm,
                     float* power1nm);

// The 2 and 10 degree weighting tables and white points of the user
// illuminant from its 5 nm record, by the Lagrange-coefficient method of
// ASTM E2022 (10 nm weights from 1 nm data, unrounded). Replaces the user
// tables and returns 1; returns 0 and leaves them as they were for a missing
// record, an id other than 14 or a failed interpolation.
int BuildUserWeightTables(const IlluminantSpd* illuminant);

}  // namespace spektrel

#endif
