// Moving a 128-pixel array from one set of wavelengths to another by 4-point
// Lagrange interpolation: onto the nominal pixel wavelengths, or onto the
// 38-point output grid 360..730 nm.
#ifndef SPEKTREL_PIPELINE_LAGRANGE_RESAMPLE_H
#define SPEKTREL_PIPELINE_LAGRANGE_RESAMPLE_H

#include <cstdint>

namespace spektrel {

// Resamples values Y at abscissae X (128 each) onto pointCount target
// wavelengths: 128 points given by grid, or 38 points at 360, 370, ..., 730 nm
// (grid unused). Returns 1, or 0 writing nothing for a missing array or an
// unsupported point count.
int LagrangeResample(const float* sourceWavelength, float* out, const float* sourceValues,
                     int32_t pointCount, const float* grid);

// Replaces 128 values at abscissae X by their values at the 128 wavelengths
// of grid; on failure the values stay as they were.
int ResampleInPlace(const float* sourceWavelength, float* values, const float* grid);

}  // namespace spektrel

#endif
