// The 4-point Lagrange resampling in its reference form: each target point
// searched for and interpolated on its own, in the plainest order.
// The fast form (lagrange_resample.h) is held to it bit for bit by the tests,
// and hands over to it whenever a result is NaN.
#ifndef SPEKTREL_PIPELINE_LAGRANGE_RESAMPLE_REFERENCE_H
#define SPEKTREL_PIPELINE_LAGRANGE_RESAMPLE_REFERENCE_H

#include <cstdint>

namespace spektrel {

// The interval j of the 128 source abscissae that holds t (x[j] <= t <
// x[j + 1]): 0 below the first abscissa (extrapolated from the first four
// pixels), -1 at or beyond the last. A plain scan of all intervals: each
// abscissa that t has passed marks it as beyond the table until an interval
// that holds it is found, so that any table, ordered or not, has an answer.
int ScanForInterval(const float* sourceWavelength, float t);

// Resamples values Y at abscissae X (128 each) onto pointCount target
// wavelengths: 128 points given by grid, or 38 points at 360, 370, ..., 730 nm
// (grid unused). Every point is the cubic through the four pixels around its
// interval; at and beyond the last abscissa, the value of pixel 127. Returns
// 1, or 0 writing nothing for a missing array or an unsupported point count.
// Argument order: the output stands between the abscissae and the values it is made from.
int LagrangeResampleReference(const float* sourceWavelength, float* out, const float* sourceValues,
                              int32_t pointCount, const float* grid);

}  // namespace spektrel

#endif
