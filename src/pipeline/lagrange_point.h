// The per-point arithmetic of the 4-point Lagrange resampling, shared by its
// reference form (lagrange_resample_reference.cpp) and its fast form
// (lagrange_resample.cpp), so that both round every operation alike.
#ifndef SPEKTREL_PIPELINE_LAGRANGE_POINT_H
#define SPEKTREL_PIPELINE_LAGRANGE_POINT_H

#include "pipeline/pixel_array.h"

namespace spektrel {

// The first of the four nodes around interval j (0 below the first abscissa,
// -1 beyond the last): j - 1, held inside pixels 0 to 127.
inline int FirstNodeOfInterval(int interval) {
    if (interval <= 1) return 0;
    if (interval >= kPixelCount - 2) return kPixelCount - 4;
    return interval - 1;
}

// Value at t of the cubic through (x0, y0) ... (x3, y3) in Lagrange form.
// Each term's products come first, then its three divisions one after
// another, left to right, and the terms are summed in order: the rounding of
// every operation is fixed, so that results reproduce bit for bit.
inline float LagrangeCubic(float x0, float x1, float x2, float x3, float y0, float y1, float y2,
                           float y3, float t) {
    const float d0 = t - x0;
    const float d1 = t - x1;
    const float d2 = t - x2;
    const float d3 = t - x3;
    const float term0 = ((d1 * d2) * d3) * y0 / (x0 - x1) / (x0 - x2) / (x0 - x3);
    const float term1 = ((d0 * d2) * d3) * y1 / (x1 - x0) / (x1 - x2) / (x1 - x3);
    const float term2 = ((d0 * d1) * d3) * y2 / (x2 - x0) / (x2 - x1) / (x2 - x3);
    const float term3 = ((d0 * d1) * d2) * y3 / (x3 - x0) / (x3 - x1) / (x3 - x2);
    return ((term0 + term1) + term2) + term3;
}

}  // namespace spektrel

#endif
