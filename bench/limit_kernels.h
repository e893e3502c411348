// The arithmetic that an export cannot avoid, written as plainly and as fast
// as this build allows (same flags as the library: no contraction, no
// reassociation). Each kernel gives the same bits as the export's own sums,
// so it marks the floor of that export's cost: the time of the export
// divided by the kernel's is what the export spends beyond its arithmetic.
// The kernels live in their own translation unit so that the benchmark loop
// cannot see through them.
#ifndef SPEKTREL_BENCH_LIMIT_KERNELS_H
#define SPEKTREL_BENCH_LIMIT_KERNELS_H

namespace spektrel_bench {

constexpr int kInterleavePixels = 128;
constexpr int kUserNodes = 43;
constexpr int kUserTaps = 41;
constexpr int kDistributionSamples = 421;

// CIELAB of a 36-band reflectance with one 43-node weighting table: the
// 3 x 43 products added in wavelength order, then one conversion to L*a*b*.
void SpectrumToLabKernel(const float* spectrum, const double* weights, const double* whitePoint,
                         float* lab);

// The two interleave products of one measurement, nothing else: for each of
// the two signals and each output pixel r, acc = values[c] * weight + acc
// over c = 0 ... 127 ascending, every product added (the weights of the other
// parity are zeros). `expandedWeights` is the instrument's matrix spread out
// to 128 x 128 and stored column by column (weight of input c for output r at
// c * 128 + r), prepared once outside the timing; the columns let the sums of
// all output pixels advance together.
void InterleaveProductsKernel(const float* expandedWeights, const float* signalPair,
                              float* mixedPair);

// The 128 x 128 weights of the interleave matrix, column by column, with the
// zeros of the other parity written out.
void ExpandInterleaveMatrix(const float* interleaveMatrix, float* expandedWeights);

// The weighted sums behind the user weighting tables: for both observers, X,
// Y and Z, every node and every tap of its Lagrange kernel, the single-
// precision product kernel * power widened and multiplied by the colour-
// matching value and added in ascending wavelength order. `sums` receives
// observer-major, then component, then node (2 x 3 x 43), not yet normalised.
void UserWeightSumsKernel(const float* distribution1nm, double* sums);

}  // namespace spektrel_bench

#endif
