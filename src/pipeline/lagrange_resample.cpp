#include "pipeline/lagrange_resample.h"

#include <limits>

#include "pipeline/pixel_array.h"

namespace spektrel {
namespace {

constexpr float kFirstGridWavelength = 360.0f;
constexpr float kGridStep = 10.0f;

// The interval j of the source abscissae that holds t; 0 below the first
// abscissa (extrapolate from the first four pixels), -1 at or above the last.
// A plain scan of all intervals: each abscissa that t has passed marks it as
// beyond the table until an interval that holds it is found.
int FindInterval(const float* sourceWavelength, float t) {
    int interval = 0;
    for (int j = 0; j < kPixelCount - 1; ++j) {
        if (sourceWavelength[j] <= t && t < sourceWavelength[j + 1]) {
            interval = j;
            break;
        }
        if (t > sourceWavelength[j]) interval = -1;
    }
    return interval;
}

// Whether the abscissae never decrease and hold no NaN, as a sensor's
// wavelengths do.
bool NonDecreasing(const float* sourceWavelength) {
    for (int j = 0; j < kPixelCount - 1; ++j) {
        if (!(sourceWavelength[j] <= sourceWavelength[j + 1])) return false;
    }
    return true;
}

// The search of FindInterval as one walk over abscissae that never decrease.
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

// Cubic Lagrange value at t through the four pixels around the interval, the
// window held inside pixels 0 to 127; the value of pixel 127 at and beyond
// the last abscissa. The literal form, one point after the other.
float InterpolateAt(const float* sourceWavelength, const float* sourceValues, float t) {
    const int interval = FindInterval(sourceWavelength, t);
    if (interval == -1) return sourceValues[kPixelCount - 1];
    int firstNode = interval - 1;
    if (interval <= 1) firstNode = 0;
    if (interval >= kPixelCount - 2) firstNode = kPixelCount - 4;

    const float x0 = sourceWavelength[firstNode];
    const float x1 = sourceWavelength[firstNode + 1];
    const float x2 = sourceWavelength[firstNode + 2];
    const float x3 = sourceWavelength[firstNode + 3];
    const float y0 = sourceValues[firstNode];
    const float y1 = sourceValues[firstNode + 1];
    const float y2 = sourceValues[firstNode + 2];
    const float y3 = sourceValues[firstNode + 3];
    const float d0 = t - x0;
    const float d1 = t - x1;
    const float d2 = t - x2;
    const float d3 = t - x3;

    // The divisions run one after another, left to right: the rounding of
    // every term is fixed, so results reproduce bit for bit.
    const float term0 = ((d1 * d2) * d3) * y0 / (x0 - x1) / (x0 - x2) / (x0 - x3);
    const float term1 = ((d0 * d2) * d3) * y1 / (x1 - x0) / (x1 - x2) / (x1 - x3);
    const float term2 = ((d0 * d1) * d3) * y2 / (x2 - x0) / (x2 - x1) / (x2 - x3);
    const float term3 = ((d0 * d1) * d2) * y3 / (x3 - x0) / (x3 - x1) / (x3 - x2);
    return ((term0 + term1) + term2) + term3;
}

// The resampling in its literal form: each point searched and interpolated on
// its own. It is the reference the fast form below is held to, and it takes
// over whenever a result is NaN (see ResampleWithPlan).
int LagrangeResampleLiterally(const float* sourceWavelength, float* out,
                              const float* sourceValues, int32_t pointCount, const float* grid) {
    if (pointCount == kPixelCount) {
        for (int i = 0; i < kPixelCount; ++i) {
            out[i] = InterpolateAt(sourceWavelength, sourceValues, grid[i]);
        }
        return 1;
    }
    float t = kFirstGridWavelength;
    for (int i = 0; i < kOutputGridPoints; ++i) {
        out[i] = InterpolateAt(sourceWavelength, sourceValues, t);
        t = t + kGridStep;
    }
    return 1;
}

// The interval of target t: from the walk when the abscissae are ordered,
// from the plain scan otherwise (both give the same interval there).
int IntervalOf(const float* sourceWavelength, bool ordered, IntervalWalk* walk, float t) {
    return ordered ? WalkToInterval(sourceWavelength, t, walk) : FindInterval(sourceWavelength, t);
}

// The cubic of InterpolateAt for every point of a plan, each point's
// operations in exactly the order given there; the points are independent,
// so their arithmetic runs side by side. nodeValues holds the ordinates of
// each point's four nodes, as the plan holds their abscissae.
void InterpolatePlannedPoints(const ResamplingPlan& plan, const float (*nodeValues)[kPixelCount],
                              float* values) {
    for (int i = 0; i < plan.pointCount; ++i) {
        const float x0 = plan.nodeWavelength[0][i];
        const float x1 = plan.nodeWavelength[1][i];
        const float x2 = plan.nodeWavelength[2][i];
        const float x3 = plan.nodeWavelength[3][i];
        const float t = plan.target[i];
        const float d0 = t - x0;
        const float d1 = t - x1;
        const float d2 = t - x2;
        const float d3 = t - x3;
        const float term0 = ((d1 * d2) * d3) * nodeValues[0][i] / (x0 - x1) / (x0 - x2) / (x0 - x3);
        const float term1 = ((d0 * d2) * d3) * nodeValues[1][i] / (x1 - x0) / (x1 - x2) / (x1 - x3);
        const float term2 = ((d0 * d1) * d3) * nodeValues[2][i] / (x2 - x0) / (x2 - x1) / (x2 - x3);
        const float term3 = ((d0 * d1) * d2) * nodeValues[3][i] / (x3 - x0) / (x3 - x1) / (x3 - x2);
        values[i] = ((term0 + term1) + term2) + term3;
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
        int firstNode = interval - 1;
        if (interval <= 1) firstNode = 0;
        if (interval >= kPixelCount - 2) firstNode = kPixelCount - 4;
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
// is left to the literal form, whose NaNs the results have always carried.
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
        return LagrangeResampleLiterally(plan.sourceWavelength, out, sourceValues, plan.pointCount,
                                         plan.grid);
    }
    for (int i = 0; i < plan.pointCount; ++i) out[i] = values[i];
    return 1;
}

// 4-point Lagrange resampling of one pixel array onto the pixel grid or the output grid.
int LagrangeResample(const float* sourceWavelength, float* out, const float* sourceValues,
                     int32_t pointCount, const float* grid) {
    if (sourceWavelength == nullptr || out == nullptr || sourceValues == nullptr) return 0;
    ResamplingPlan plan;
    if (!PlanResampling(sourceWavelength, pointCount, grid, &plan)) return 0;
    return ResampleWithPlan(plan, sourceValues, out);
}

// 128-point resampling through a private array, so a failure leaves the values intact.
int ResampleInPlace(const float* sourceWavelength, float* values, const float* grid) {
    float resampled[kPixelCount];
    if (!LagrangeResample(sourceWavelength, resampled, values, kPixelCount, grid)) return 0;
    return CopyPixels(values, resampled);
}

}  // namespace spektrel
