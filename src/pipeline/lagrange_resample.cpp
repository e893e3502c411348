#include "pipeline/lagrange_resample.h"

#include <limits>

#include "pipeline/lagrange_point.h"
#include "pipeline/lagrange_resample_reference.h"
#include "pipeline/pixel_array.h"

namespace spektrel {
namespace {

constexpr float kFirstGridWavelength = 360.0f;
constexpr float kGridStep = 10.0f;

// Whether the abscissae never decrease and hold no NaN, as a sensor's
// wavelengths do.
bool NonDecreasing(const float* sourceWavelength) {
    for (int j = 0; j < kPixelCount - 1; ++j) {
        if (!(sourceWavelength[j] <= sourceWavelength[j + 1])) return false;
    }
    return true;
}

// The search of ScanForInterval as one walk over abscissae that never decrease.
// On such abscissae its answer depends only on the count q of abscissae at or
// below t: the interval q - 1 for q from 1 to 127, 0 for q = 0, and for
// q = 128 (t at or beyond the last) -1 if t lies above the first abscissa,
// else 0. q never shrinks as t grows, so for ascending targets the count
// carries over from one target to the next and the walk is linear in all;
// a smaller target (or NaN) counts again from the start.
struct IntervalWalk {
    int atOrBelow = 0;
    float previousTarget = -std::numeric_limits<float>::infinity();
};

// The interval of t by the walk, updating the walk for the next target.
int WalkToInterval(const float* sourceWavelength, float t, IntervalWalk* walk) {
    if (!(t >= walk->previousTarget)) walk->atOrBelow = 0;
    walk->previousTarget = t;
    int count = walk->atOrBelow;
    while (count < kPixelCount && sourceWavelength[count] <= t) ++count;
    walk->atOrBelow = count;
    if (count == 0) return 0;
    if (count < kPixelCount) return count - 1;
    return t > sourceWavelength[0] ? -1 : 0;
}

// The interval of target t: from the walk when the abscissae are ordered,
// from the plain scan otherwise (both give the same interval there).
int IntervalOf(const float* sourceWavelength, bool ordered, IntervalWalk* walk, float t) {
    return ordered ? WalkToInterval(sourceWavelength, t, walk) : ScanForInterval(sourceWavelength, t);
}

// The cubic of every point of a plan; the points are independent, so their
// arithmetic runs side by side. nodeValues holds the ordinates of each
// point's four nodes, as the plan holds their abscissae.
void InterpolatePlannedPoints(const ResamplingPlan& plan, const float (*nodeValues)[kPixelCount],
                              float* values) {
    for (int i = 0; i < plan.pointCount; ++i) {
        values[i] = LagrangeCubic(plan.nodeWavelength[0][i], plan.nodeWavelength[1][i],
                                  plan.nodeWavelength[2][i], plan.nodeWavelength[3][i],
                                  nodeValues[0][i], nodeValues[1][i], nodeValues[2][i],
                                  nodeValues[3][i], plan.target[i]);
    }
}

}  // namespace

// Targets, intervals and node abscissae of a resampling (by the walk where the abscissae allow).
int PlanResampling(const float* sourceWavelength, int32_t pointCount, const float* grid,
                   ResamplingPlan* plan) {
    if (sourceWavelength == nullptr || plan == nullptr) return 0;
    if (pointCount == kPixelCount && grid == nullptr) return 0;
    if (pointCount != kPixelCount && pointCount != kOutputGridPoints) return 0;
    plan->sourceWavelength = sourceWavelength;
    plan->grid = grid;
    plan->pointCount = pointCount;
    if (pointCount == kPixelCount) {
        for (int i = 0; i < kPixelCount; ++i) plan->target[i] = grid[i];
    } else {
        // The grid wavelength is accumulated, not multiplied out; with 10 nm
        // steps from 360 both give the same exact values.
        float t = kFirstGridWavelength;
        for (int i = 0; i < kOutputGridPoints; ++i) {
            plan->target[i] = t;
            t = t + kGridStep;
        }
    }
    const bool ordered = NonDecreasing(sourceWavelength);
    IntervalWalk walk;
    for (int i = 0; i < pointCount; ++i) {
        const int interval = IntervalOf(sourceWavelength, ordered, &walk, plan->target[i]);
        const int firstNode = FirstNodeOfInterval(interval);
        plan->interval[i] = interval;
        plan->firstNode[i] = firstNode;
        for (int node = 0; node < 4; ++node) {
            plan->nodeWavelength[node][i] = sourceWavelength[firstNode + node];
        }
        // A point at or beyond the last abscissa takes the last value; its
        // arithmetic runs with the others but is not used, so it is done at
        // its first node, where it stays finite for any finite target.
        if (interval == -1) plan->target[i] = plan->nodeWavelength[0][i];
    }
    return 1;
}

// Resampling by a plan: the nodes of all points gathered, then their
// arithmetic in one loop; points at or beyond the last abscissa take the last
// value. Which of two NaNs an operation passes on depends on how the compiler
// lays out the arithmetic, so when a value comes out as NaN the whole array
// is left to the reference form: its NaNs are the ones the committed output
// table (tests/interface/output_table.expected) pins.
int ResampleWithPlan(const ResamplingPlan& plan, const float* sourceValues, float* out) {
    if (sourceValues == nullptr || out == nullptr) return 0;
    float nodeValues[4][kPixelCount];
    for (int i = 0; i < plan.pointCount; ++i) {
        for (int node = 0; node < 4; ++node) {
            nodeValues[node][i] = sourceValues[plan.firstNode[i] + node];
        }
    }
    float values[kPixelCount];
    InterpolatePlannedPoints(plan, nodeValues, values);
    int anyNaN = 0;
    for (int i = 0; i < plan.pointCount; ++i) {
        if (plan.interval[i] == -1) values[i] = sourceValues[kPixelCount - 1];
        anyNaN |= values[i] != values[i];
    }
    if (anyNaN) {
        return LagrangeResampleReference(plan.sourceWavelength, out, sourceValues, plan.pointCount,
                                         plan.grid);
    }
    for (int i = 0; i < plan.pointCount; ++i) out[i] = values[i];
    return 1;
}

}  // namespace spektrel
