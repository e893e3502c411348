// Moving 128-pixel arrays from one set of wavelengths to another by 4-point
// Lagrange interpolation, onto the nominal pixel wavelengths or onto the
// 38-point output grid 360..730 nm: the fast form the pipeline runs. Its
// results are those of LagrangeResampleReference bit for bit.
#ifndef SPEKTREL_PIPELINE_LAGRANGE_RESAMPLE_H
#define SPEKTREL_PIPELINE_LAGRANGE_RESAMPLE_H

#include <cstdint>

#include "pipeline/pixel_array.h"

namespace spektrel {

// The part of a resampling that depends only on the abscissae and the
// targets: every point's target, interval and four node abscissae. Made once,
// it serves every array resampled between the same two sets of wavelengths.
// It refers to the abscissae and the grid it was made from, which must stay
// in place while it is used.
struct ResamplingPlan {
    const float* sourceWavelength;
    const float* grid;
    int32_t pointCount;
    float target[kPixelCount];
    int interval[kPixelCount];
    int firstNode[kPixelCount];
    float nodeWavelength[4][kPixelCount];
};

// Plans the resampling of LagrangeResampleReference(sourceWavelength, ...,
// pointCount, grid). Returns 1, or 0 for a missing array or an unsupported
// point count.
int PlanResampling(const float* sourceWavelength, int32_t pointCount, const float* grid,
                   ResamplingPlan* plan);

// LagrangeResampleReference of sourceValues into out, by a plan. Returns 1,
// or 0 writing nothing for a missing array.
int ResampleWithPlan(const ResamplingPlan& plan, const float* sourceValues, float* out);

}  // namespace spektrel

#endif
