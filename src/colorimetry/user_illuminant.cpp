#include "colorimetry/user_illuminant.h"

#include "builtin_tables.h"
#include "colorimetry/user_weight_tables.h"
#include "spektrel.h"

namespace spektrel {

float illuminantWavelengths5nm[kIlluminantSampleCount] = {};
float wavelengths1nm[kDistributionSampleCount] = {};
float userDistribution1nm[kDistributionSampleCount] = {};

namespace {

constexpr int kFirstInteriorKernelNode = 3;   // 390 nm
constexpr int kLastInteriorKernelNode = 39;   // 750 nm
constexpr int kInteriorKernel = 3;
constexpr int kKernelReach = 20;              // a kernel spans -20 ... +20 nm
constexpr int kNodeStep = 10;                 // nm between weighting-table nodes

// Value at `wavelength` of the Lagrange polynomial through the `count` points
// of `grid` and `values` starting at `first` (Lagrange interpolation).
// The order of operations is fixed so that every build gives the same bits:
// for each point n in ascending order, the numerator is the product of
// (wavelength - grid[m]) and the denominator that of (grid[n] - grid[m]),
// each multiplied left to right over m ascending (m != n), the term is
// (values[n] * numerator) / denominator, and the terms are added in
// ascending point order to a sum that starts at 0.
float LagrangeValue(const float* grid, const float* values, int first, int count,
                    float wavelength) {
    float sum = 0.0f;
    for (int n = first; n < first + count; ++n) {
        float numerator = 1.0f;
        float denominator = 1.0f;
        for (int m = first; m < first + count; ++m) {
            if (m == n) continue;
            numerator = numerator * (wavelength - grid[m]);
            denominator = denominator * (grid[n] - grid[m]);
        }
        const float term = values[n] * numerator / denominator;
        sum = sum + term;
    }
    return sum;
}

// Which of the seven Lagrange kernels a 10 nm node uses: the three nodes at
// each end have kernels of their own because the quadratic end intervals
// reach them, every node from 390 to 750 nm shares the interior kernel.
int KernelForNode(int node) {
    if (node < kFirstInteriorKernelNode) return node;
    if (node <= kLastInteriorKernelNode) return kInteriorKernel;
    return node - kLastInteriorKernelNode + kInteriorKernel;
}

// The 1 nm samples a node's kernel reaches inside 360 ... 780 nm: taps
// [firstTap, endTap). The kernels of the end nodes reach past 360 and 780 nm,
// where the observers are not tabulated; those taps are left out.
void TapRange(int node, int* firstTap, int* endTap) {
    const int firstSample = node * kNodeStep - kKernelReach;
    *firstTap = firstSample < 0 ? -firstSample : 0;
    *endTap = firstSample + kLagrangeKernelTaps > kDistributionSampleCount
                  ? kDistributionSampleCount - firstSample
                  : kLagrangeKernelTaps;
}

// The ASTM E2022 node sums of both observers and all three tristimulus
// values: for each node, the sum over its kernel of (kernel times power) times
// colour matching, in double precision over ascending wavelength. The six
// sums of a node share the single-precision product kernel times power and
// run side by side; each keeps its own order of additions, so the results are
// those of six separate passes. `sums` is indexed [observer][component][node].
void NodeSums(const float* distribution, double (*sums)[3][kWeightNodeCount]) {
    const double* colorMatching[2] = {colorMatching2Degree, colorMatching10Degree};
    for (int node = 0; node < kWeightNodeCount; ++node) {
        const float* kernel = lagrangeKernels[KernelForNode(node)];
        const int firstSample = node * kNodeStep - kKernelReach;
        int firstTap = 0;
        int endTap = 0;
        TapRange(node, &firstTap, &endTap);
        double sum[2][3] = {};
        for (int tap = firstTap; tap < endTap; ++tap) {
            const int sample = firstSample + tap;
            const double kernelPower = static_cast<double>(kernel[tap] * distribution[sample]);
            for (int observer = 0; observer < 2; ++observer) {
                for (int component = 0; component < 3; ++component) {
                    sum[observer][component] +=
                        kernelPower *
                        colorMatching[observer][component * kColorMatchingSampleCount + sample];
                }
            }
        }
        for (int observer = 0; observer < 2; ++observer) {
            for (int component = 0; component < 3; ++component) {
                sums[observer][component][node] = sum[observer][component];
            }
        }
    }
}

// Whether every grid value is below the next (no repeats, no NaN).
bool StrictlyIncreasing(const float* grid, int count) {
    for (int k = 0; k + 1 < count; ++k) {
        if (!(grid[k] < grid[k + 1])) return false;
    }
    return true;
}

}  // namespace

int InterpolateTo1nm(const float* grid5nm, const float* power5nm, const float* grid1nm,
                     float* power1nm) {
    if (grid5nm == nullptr || power5nm == nullptr || grid1nm == nullptr || power1nm == nullptr) {
        return 0;
    }
    constexpr int kLastSample = kIlluminantSampleCount - 1;
    // On a strictly increasing 5 nm grid the interval that holds a wavelength
    // is never below the one of a smaller wavelength: for ascending targets
    // the search resumes at the last interval found, and finds the same first
    // interval as a search from the start. Any other grid or order searches
    // from the start every time.
    const bool gridIncreases = StrictlyIncreasing(grid5nm, kIlluminantSampleCount);
    int searchStart = 0;
    float previousWavelength = grid1nm[0];
    for (int i = 0; i < kDistributionSampleCount; ++i) {
        const float wavelength = grid1nm[i];
        if (!(gridIncreases && wavelength >= previousWavelength)) searchStart = 0;
        previousWavelength = wavelength;
        // No point lies beyond the ends of the record to make a cubic
        // there, so the outermost intervals get a quadratic.
        if (wavelength <= grid5nm[1]) {
            power1nm[i] = LagrangeValue(grid5nm, power5nm, 0, 3, wavelength);
            continue;
        }
        if (wavelength >= grid5nm[kLastSample - 1]) {
            power1nm[i] = LagrangeValue(grid5nm, power5nm, kLastSample - 2, 3, wavelength);
            continue;
        }
        // The cubic through the two points on either side of the interval
        // that holds the wavelength.
        int first = -1;
        for (int k = searchStart; k + 3 <= kLastSample; ++k) {
            if (grid5nm[k] < wavelength && grid5nm[k + 1] <= wavelength &&
                wavelength < grid5nm[k + 2] && wavelength < grid5nm[k + 3]) {
                first = k;
                break;
            }
        }
        if (first < 0) return 0;
        searchStart = first;
        power1nm[i] = LagrangeValue(grid5nm, power5nm, first, 4, wavelength);
    }
    return 1;
}

int BuildUserWeightTables(const IlluminantSpd* illuminant) {
    if (illuminant == nullptr || illuminant->id != SPEKTREL_ILLUMINANT_USER) return 0;
    for (int k = 0; k < kIlluminantSampleCount; ++k) {
        illuminantWavelengths5nm[k] = static_cast<float>(300 + 5 * k);
    }
    for (int i = 0; i < kDistributionSampleCount; ++i) {
        wavelengths1nm[i] = static_cast<float>(360 + i);
    }
    if (!InterpolateTo1nm(illuminantWavelengths5nm, illuminant->power, wavelengths1nm,
                          userDistribution1nm)) {
        return 0;
    }

    double sums[2][3][kWeightNodeCount];
    NodeSums(userDistribution1nm, sums);
    // The luminance of the distribution for each observer, the two sums side
    // by side over ascending wavelength.
    const double* yBar2 = colorMatching2Degree + kColorMatchingSampleCount;
    const double* yBar10 = colorMatching10Degree + kColorMatchingSampleCount;
    double luminanceSums[2] = {0.0, 0.0};
    for (int i = 0; i < kDistributionSampleCount; ++i) {
        const double power = static_cast<double>(userDistribution1nm[i]);
        luminanceSums[0] += power * yBar2[i];
        luminanceSums[1] += power * yBar10[i];
    }
    // Built aside and copied at the end, so that the tables in use are
    // never left half replaced.
    double weights[2][kWeightCount];
    double whitePoints[2][3];
    for (int observer = 0; observer < 2; ++observer) {
        double normalisation = luminanceSums[observer] / 100.0;
        if (normalisation < 0.0) normalisation = 0.0;
        for (int component = 0; component < 3; ++component) {
            // Normalised to a perfect diffuser's Y = 100. A distribution
            // without positive luminance has no meaningful normalisation; its
            // tables stay zero rather than infinite. The white point is the
            // sum of the weights, node by node.
            double whitePointComponent = 0.0;
            for (int node = 0; node < kWeightNodeCount; ++node) {
                const double weight =
                    normalisation > 0.0 ? sums[observer][component][node] / normalisation : 0.0;
                weights[observer][component * kWeightNodeCount + node] = weight;
                whitePointComponent += weight;
            }
            whitePoints[observer][component] = whitePointComponent;
        }
    }
    for (int observer = 0; observer < 2; ++observer) {
        for (int w = 0; w < kWeightCount; ++w) userWeights[observer][w] = weights[observer][w];
        for (int c = 0; c < 3; ++c) userWhitePoints[observer][c] = whitePoints[observer][c];
    }
    return 1;
}

}  // namespace spektrel
