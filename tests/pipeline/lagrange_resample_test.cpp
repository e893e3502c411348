/*
 * Checks the resampling of pixel values onto a wavelength grid by 4-point Lagrange interpolation,
 * in a reference form and in a fast form that first plans from the abscissae and then applies the
 * plan to the values. Both forms share one signature, so most tests loop over kForms. The last
 * test compares the two bit by bit and holds the reference against a plain scan written out here.
 * A request for kGrid points without a grid uses the built-in one, from 360 nm in steps of 10 nm,
 * while kPixels points need the caller's grid.
 */
#include "pipeline/lagrange_resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "pipeline/lagrange_resample_reference.h"
#include "pipeline/measurement_fixture.h"

namespace {

using spektrel::LagrangeResampleReference;
using spektrel_test::kPixels;

constexpr int kGrid = SPEKTREL_GRID_POINTS;

struct SourceArrays {
    float wavelength[kPixels];
    float values[kPixels];
};

// A cubic in the wavelength, which 4-point Lagrange interpolation reproduces.
double Cubic(double x) {
    // Centred and scaled to keep the powers small: 360 nm gives u = -1.4 and a result of 2 - 0.7 -
    // 0.588 - 0.2744 = 0.4376.
    const double u = (x - 500.0) / 100.0;
    return 2.0 + 0.5 * u - 0.3 * u * u + 0.1 * u * u * u;
}

SourceArrays CubicSource(float firstWavelength) {
    SourceArrays source;
    for (int i = 0; i < kPixels; ++i) {
        // Moves the whole sensor without changing its spacing; the shift counts on pixel 0 of the
        // fixture lying at 350 nm.
        source.wavelength[i] = spektrel_test::PixelWavelength(i) - 350.0f + firstWavelength;
        // Evaluated at the stored float wavelength, so rounding the abscissa adds no error to the
        // node value.
        source.values[i] = static_cast<float>(Cubic(source.wavelength[i]));
    }
    return source;
}

// Values with no structure, so that a wrong choice of nodes shows.
SourceArrays RoughSource() {
    SourceArrays source;
    for (int i = 0; i < kPixels; ++i) {
        source.wavelength[i] = spektrel_test::PixelWavelength(i);
        // Neighbours jump about between 0.5 and 1.5: the first four values are about 0.5, 1.118,
        // 0.736 and 1.354.
        source.values[i] = static_cast<float>(std::fmod(i * 0.618034, 1.0)) + 0.5f;
    }
    return source;
}

// The cubic through nodes first..first+3, written out term by term.
float LagrangeThrough(const SourceArrays& s, int first, float t) {
    const float* x = s.wavelength + first;
    const float* y = s.values + first;
    const float d0 = t - x[0], d1 = t - x[1], d2 = t - x[2], d3 = t - x[3];
    // Keep the grouping of the products and the order of the divisions: callers compare the result
    // exactly, and another order can round differently in the last bit.
    const float term0 = ((d1 * d2) * d3) * y[0] / (x[0] - x[1]) / (x[0] - x[2]) / (x[0] - x[3]);
    const float term1 = ((d0 * d2) * d3) * y[1] / (x[1] - x[0]) / (x[1] - x[2]) / (x[1] - x[3]);
    const float term2 = ((d0 * d1) * d3) * y[2] / (x[2] - x[0]) / (x[2] - x[1]) / (x[2] - x[3]);
    const float term3 = ((d0 * d1) * d2) * y[3] / (x[3] - x[0]) / (x[3] - x[1]) / (x[3] - x[2]);
    return ((term0 + term1) + term2) + term3;
}

// The fast form, planned and applied in one go, with the reference's arguments.
int ResampleFast(const float* sourceWavelength, float* out, const float* sourceValues,
                 int32_t pointCount, const float* grid) {
    spektrel::ResamplingPlan plan;
    // The plan sees neither the values nor the output, so a null for one of those is left to
    // ResampleWithPlan to refuse.
    if (!spektrel::PlanResampling(sourceWavelength, pointCount, grid, &plan)) return 0;
    return spektrel::ResampleWithPlan(plan, sourceValues, out);
}

// Both forms of the resampling: every behaviour below holds for each.
using ResampleFunction = int (*)(const float*, float*, const float*, int32_t, const float*);
struct ResampleForm {
    const char* name;
    ResampleFunction resample;
};
constexpr ResampleForm kForms[] = {{"reference", LagrangeResampleReference}, {"fast", ResampleFast}};

TEST(LagrangeResample, ExactNodesReturnTheirValues) {
    for (const ResampleForm& form : kForms) {
        SCOPED_TRACE(form.name);
        const SourceArrays source = RoughSource();
        float out[kPixels];
        // The source's own wavelengths serve as the grid, so every target falls exactly on a node.
        ASSERT_EQ(form.resample(source.wavelength, out, source.values, kPixels, source.wavelength),
                  1);
        // At a node the products and quotients cancel only up to rounding, hence the tolerance.
        // The last pixel's value is taken over without arithmetic and must match exactly.
        for (int j = 0; j < kPixels - 1; ++j) EXPECT_NEAR(out[j], source.values[j], 1e-5f) << j;
        EXPECT_EQ(out[kPixels - 1], source.values[kPixels - 1]);
    }
}

TEST(LagrangeResample, ReproducesACubicInsideAndBelowTheRange) {
    for (const ResampleForm& form : kForms) {
        SCOPED_TRACE(form.name);
        // The source starts at 365 nm, so 360 nm is extrapolated from pixels 0 to 3.
        const SourceArrays source = CubicSource(365.0f);
        float out[kGrid];
        ASSERT_EQ(form.resample(source.wavelength, out, source.values, kGrid, nullptr), 1);
        for (int j = 0; j < kGrid; ++j) {
            const double t = 360.0 + 10.0 * j;
            // From the last pixel on the output holds the end value, which the cubic does not
            // describe.
            if (t >= source.wavelength[kPixels - 1]) break;
            EXPECT_NEAR(out[j], Cubic(t), 2e-5) << t;
        }
    }
}

TEST(LagrangeResample, NodesFollowTheIntervalAndStayInsideTheSensor) {
    for (const ResampleForm& form : kForms) {
        SCOPED_TRACE(form.name);
        const SourceArrays s = RoughSource();
        struct Case {
            float t;
            int firstNode;
        };
        // Interval i lies between pixels i and i + 1 and takes nodes i - 1 to i + 2, so interval
        // 60 starts at node 59. Intervals 0 and 126 would reach pixels -1 and 128, so the first
        // node is held within 0 to 124.
        const Case cases[] = {
            {s.wavelength[0] - 4.0f, 0},                        // below the first pixel
            {0.5f * (s.wavelength[0] + s.wavelength[1]), 0},    // interval 0
            {0.5f * (s.wavelength[1] + s.wavelength[2]), 0},    // interval 1
            {0.5f * (s.wavelength[2] + s.wavelength[3]), 1},    // interval 2
            {0.5f * (s.wavelength[60] + s.wavelength[61]), 59},
            {0.5f * (s.wavelength[125] + s.wavelength[126]), 124},
            {0.5f * (s.wavelength[126] + s.wavelength[127]), 124},
        };
        for (const Case& c : cases) {
            float grid[kPixels];
            // A grid of kPixels targets is required, so all get the same wavelength and out[0]
            // speaks for them.
            for (float& g : grid) g = c.t;
            float out[kPixels];
            ASSERT_EQ(form.resample(s.wavelength, out, s.values, kPixels, grid), 1);
            EXPECT_EQ(out[0], LagrangeThrough(s, c.firstNode, c.t)) << c.t;
        }
    }
}

TEST(LagrangeResample, AtAndBeyondTheLastPixelGivesItsValue) {
    for (const ResampleForm& form : kForms) {
        SCOPED_TRACE(form.name);
        SourceArrays source = RoughSource();
        // Without this move the built-in grid would end before the last pixel and never reach the
        // end value.
        for (int i = 0; i < kPixels; ++i) source.wavelength[i] -= 100.0f;  // ends near 640 nm
        float grid[kPixels];
        // The first target equals the last abscissa, which already counts as beyond the final
        // interval; the others go up to 63.5 nm further.
        for (int i = 0; i < kPixels; ++i) grid[i] = source.wavelength[kPixels - 1] + 0.5f * i;
        float out128[kPixels];
        ASSERT_EQ(form.resample(source.wavelength, out128, source.values, kPixels, grid), 1);
        for (float v : out128) EXPECT_EQ(v, source.values[kPixels - 1]);
        float out38[kGrid];
        ASSERT_EQ(form.resample(source.wavelength, out38, source.values, kGrid, nullptr), 1);
        for (int j = 0; j < kGrid; ++j) {
            if (360.0f + 10.0f * j >= source.wavelength[kPixels - 1]) {
                EXPECT_EQ(out38[j], source.values[kPixels - 1]) << j;
            }
        }
    }
}

TEST(LagrangeResample, UnsupportedRequestsFailWritingNothing) {
    for (const ResampleForm& form : kForms) {
        SCOPED_TRACE(form.name);
        const SourceArrays source = RoughSource();
        struct Case {
            int32_t pointCount;
            bool withGrid;
        };
        // Counts next to the supported ones must not be rounded to them, 128 points need a grid,
        // and a negative count must not pass by its magnitude.
        const Case cases[] = {{0, true},   {37, true},   {39, true},
                              {127, true}, {128, false}, {-38, true}};
        for (const Case& c : cases) {
            float out[kPixels];
            // A known pattern in the whole array makes a write to any element visible.
            std::memset(out, 0x7F, sizeof out);
            float untouched[kPixels];
            std::memcpy(untouched, out, sizeof out);
            const float* grid = c.withGrid ? source.wavelength : nullptr;
            EXPECT_EQ(form.resample(source.wavelength, out, source.values, c.pointCount, grid), 0)
                << c.pointCount;
            EXPECT_EQ(std::memcmp(out, untouched, sizeof out), 0) << c.pointCount;
        }
        float out[kPixels];
        // A missing grid is allowed for kGrid points, so each of these failures comes from the one
        // other pointer that is null.
        EXPECT_EQ(form.resample(nullptr, out, source.values, kGrid, nullptr), 0);
        EXPECT_EQ(form.resample(source.wavelength, nullptr, source.values, kGrid, nullptr), 0);
        EXPECT_EQ(form.resample(source.wavelength, out, nullptr, kGrid, nullptr), 0);
    }
}

}  // namespace

namespace {

// The bracket search as the sensor's resampling defines it: the first
// interval that holds t, -1 once t has passed an abscissa without a bracket.
int ScanInterval(const float* x, float t) {
    // Stays 0 for a target below all abscissae, which is then extrapolated from the first four
    // pixels.
    int interval = 0;
    for (int j = 0; j < kPixels - 1; ++j) {
        if (x[j] <= t && t < x[j + 1]) return j;
        // Not final, as a later bracket still wins: with abscissae 350, 353 and 356, a target of
        // 355 sets -1 at j = 0 and returns 1 at j = 1. A NaN abscissa fails both comparisons and
        // leaves the state as it was.
        if (t > x[j]) interval = -1;
    }
    return interval;
}

// One output point by the scan and the cubic, point by point.
float PointByPoint(const SourceArrays& s, float t) {
    const int interval = ScanInterval(s.wavelength, t);
    if (interval == -1) return s.values[kPixels - 1];
    int first = interval - 1;
    // Interval 0 would start at node -1, and interval 126 at node 125, whose fourth node would be
    // pixel 128; the two limits pull them to 0 and 124.
    if (interval <= 1) first = 0;
    if (interval >= kPixels - 2) first = kPixels - 4;
    return LagrangeThrough(s, first, t);
}

bool SameBitsOrBothNaN(float a, float b) {
    // The sign and payload of a NaN may depend on the order of operations, so any two NaNs count
    // as equal. Other values must agree in every bit, which also tells 0 from -0.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

// The resampling may search its intervals any way it likes, but on every
// abscissa table (ordered or not, with repeats, with NaN) and every target
// grid the reference gives what the scan and the cubic give point by point,
// and the fast form gives the reference's bits, NaNs included.
TEST(LagrangeResample, FastFormGivesTheReferenceBitsOnAnyAbscissae) {
    SourceArrays ordered = RoughSource();
    SourceArrays repeated = RoughSource();
    // An interval of zero width holds no target, and a cubic using both nodes divides by zero.
    repeated.wavelength[40] = repeated.wavelength[41];
    SourceArrays swapped = RoughSource();
    std::swap(swapped.wavelength[70], swapped.wavelength[71]);
    SourceArrays falling = RoughSource();
    // Falls from 760 to about 366.3 nm, so no interval can bracket a target: one below all
    // abscissae uses interval 0, the others get the end value.
    for (int i = 0; i < kPixels; ++i) falling.wavelength[i] = 760.0f - 3.1f * i;
    SourceArrays withNaN = RoughSource();
    withNaN.wavelength[90] = std::nanf("");
    SourceArrays nanValue = RoughSource();
    nanValue.values[64] = std::nanf("");
    const SourceArrays* tables[] = {&ordered, &repeated, &swapped, &falling, &withNaN, &nanValue};

    // The output grid's wavelengths, accumulated as the resampling forms them.
    float outputGrid[kGrid];
    float t = 360.0f;
    for (float& wavelength : outputGrid) {
        wavelength = t;
        t = t + 10.0f;
    }
    for (const SourceArrays* source : tables) {
        float grid[kPixels];
        // Moves the targets off the nodes, so that the interpolation itself is compared and not
        // just the node values.
        for (int i = 0; i < kPixels; ++i) grid[i] = source->wavelength[i] - 1.7f;
        struct Request {
            int32_t pointCount;
            const float* grid;
            const float* targets;
        };
        // The second request passes no grid, so its targets are listed separately for the
        // point-by-point check.
        const Request requests[] = {{kPixels, grid, grid}, {kGrid, nullptr, outputGrid}};
        for (const Request& r : requests) {
            SCOPED_TRACE(r.pointCount);
            float reference[kPixels];
            float fast[kPixels];
            ASSERT_EQ(LagrangeResampleReference(source->wavelength, reference, source->values,
                                                r.pointCount, r.grid),
                      1);
            ASSERT_EQ(ResampleFast(source->wavelength, fast, source->values, r.pointCount, r.grid), 1);
            // Stricter than the check below: the two forms must agree even in the bits of their
            // NaNs.
            EXPECT_EQ(std::memcmp(fast, reference, sizeof(float) * r.pointCount), 0);
            for (int i = 0; i < r.pointCount; ++i) {
                EXPECT_TRUE(SameBitsOrBothNaN(reference[i], PointByPoint(*source, r.targets[i]))) << i;
            }
        }
    }
}
