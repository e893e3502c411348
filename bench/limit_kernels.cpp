#include "limit_kernels.h"

#include <cmath>

#include "builtin_tables.h"

namespace spektrel_bench {
namespace {

constexpr int kBands = SPEKTREL_SPECTRUM_BANDS;
constexpr int kNodes = spektrel::kWeightNodeCount;
constexpr double kTiny = 1e-37;

// The band that stands for weighting node `node`: 360 and 370 nm take the
// 380 nm band, 740 ... 780 nm the 730 nm band.
constexpr int BandOfNode(int node) {
    return node < 2 ? 0 : (node - 2 < kBands ? node - 2 : kBands - 1);
}

// CIE 1976 compression of one channel ratio, the CIE 15 constants.
double Compress(double ratio) {
    return ratio > 0.008856 ? std::pow(ratio, 0.3333333333333333)
                            : (ratio * 7.787 * 116.0 + 16.0) / 116.0;
}

// Which of the seven Lagrange kernels a 10 nm node uses.
constexpr int KernelOfNode(int node) { return node < 3 ? node : (node <= 39 ? 3 : node - 36); }

}  // namespace

// CIELAB from the 3 x 43 weighted sums and one conversion (CIE 15, ASTM E308).
void SpectrumToLabKernel(const float* spectrum, const double* weights, const double* whitePoint,
                         float* lab) {
    const double* xWeights = weights;
    const double* yWeights = weights + kNodes;
    const double* zWeights = weights + 2 * kNodes;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    for (int node = 0; node < kNodes; ++node) {
        const double value = static_cast<double>(spectrum[BandOfNode(node)]);
        x += value * xWeights[node];
        y += value * yWeights[node];
        z += value * zWeights[node];
    }
    x = x < kTiny ? 0.0 : x;
    y = y < kTiny ? 0.0 : y;
    z = z < kTiny ? 0.0 : z;
    const double yRatio = y / whitePoint[1];
    const double fx = Compress(x / whitePoint[0]);
    const double fy = Compress(yRatio);
    const double fz = Compress(z / whitePoint[2]);
    const double lightness = yRatio > 0.008856 ? 116.0 * fy - 16.0 : 903.29 * yRatio;
    lab[0] = static_cast<float>(lightness);
    lab[1] = static_cast<float>(500.0 * (fx - fy));
    lab[2] = static_cast<float>(200.0 * (fy - fz));
}

// The interleave matrix spread to 128 x 128, column by column, zeros included.
void ExpandInterleaveMatrix(const float* interleaveMatrix, float* expandedWeights) {
    for (int c = 0; c < kInterleavePixels; ++c) {
        for (int r = 0; r < kInterleavePixels; ++r) {
            expandedWeights[c * kInterleavePixels + r] =
                (r % 2) == (c % 2) ? interleaveMatrix[r * 64 + c / 2] : 0.0f;
        }
    }
}

// Both interleave products, all output pixels advancing together over the inputs.
void InterleaveProductsKernel(const float* expandedWeights, const float* signalPair,
                              float* mixedPair) {
    for (int signal = 0; signal < 2; ++signal) {
        const float* values = signalPair + signal * kInterleavePixels;
        float acc[kInterleavePixels] = {};
        for (int c = 0; c < kInterleavePixels; ++c) {
            const float value = values[c];
            const float* column = expandedWeights + c * kInterleavePixels;
            for (int r = 0; r < kInterleavePixels; ++r) acc[r] = value * column[r] + acc[r];
        }
        float* mixed = mixedPair + signal * kInterleavePixels;
        for (int r = 0; r < kInterleavePixels; ++r) mixed[r] = acc[r];
    }
}

// The ASTM E2022 node sums of both observers from one 1 nm distribution.
void UserWeightSumsKernel(const float* distribution1nm, double* sums) {
    const double* matching[2] = {spektrel::colorMatching2Degree, spektrel::colorMatching10Degree};
    const int samples = spektrel::kColorMatchingSampleCount;
    for (int node = 0; node < kUserNodes; ++node) {
        const float* kernel = spektrel::lagrangeKernels[KernelOfNode(node)];
        const int firstSample = node * 10 - 20;
        const int firstTap = firstSample < 0 ? -firstSample : 0;
        const int endTap = firstSample + kUserTaps > samples ? samples - firstSample : kUserTaps;
        double acc[2][3] = {};
        for (int tap = firstTap; tap < endTap; ++tap) {
            const int sample = firstSample + tap;
            const double kernelPower = static_cast<double>(kernel[tap] * distribution1nm[sample]);
            for (int observer = 0; observer < 2; ++observer) {
                for (int component = 0; component < 3; ++component) {
                    acc[observer][component] +=
                        kernelPower * matching[observer][component * samples + sample];
                }
            }
        }
        for (int observer = 0; observer < 2; ++observer) {
            for (int component = 0; component < 3; ++component) {
                sums[(observer * 3 + component) * kUserNodes + node] = acc[observer][component];
            }
        }
    }
}

}  // namespace spektrel_bench
