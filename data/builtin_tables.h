// The built-in tables compiled into the library. The .cpp files beside this
// header are written by tools/generate_tables.py; the hand-kept tables
// (brightness weights, density responses, bispectral table) have headers of
// their own.
#ifndef SPEKTREL_DATA_BUILTIN_TABLES_H
#define SPEKTREL_DATA_BUILTIN_TABLES_H

#include "spektrel.h"

namespace spektrel {

constexpr int kIlluminantRecordCount = 27;
constexpr int kWeightNodeCount = 43;                    // 360, 370, ..., 780 nm
constexpr int kWeightCount = 3 * kWeightNodeCount;      // X run, Y run, Z run
constexpr int kColorMatchingSampleCount = 421;          // 360, 361, ..., 780 nm
constexpr int kColorMatchingCount = 3 * kColorMatchingSampleCount;
constexpr int kBuiltInWeightedIlluminants = 14;         // ids 0 to 13
constexpr int kLagrangeKernelCount = 7;
constexpr int kLagrangeKernelTaps = 41;                 // offsets -20 ... +20 nm

// The illuminant table in its fixed order: ids 0 to 13, 14 (user, zero until
// registered), nine spare records (id 23), 160, 161, 255. Writable because the
// user record lives in it.
extern IlluminantSpd illuminantTable[kIlluminantRecordCount];

// Weighting tables of ids 0 to 13 for observer 0 (2 degree) and 1 (10 degree):
// X, Y, Z runs of 43 weights, and the stored white points Xn, Yn, Zn.
extern const double builtInWeights[kBuiltInWeightedIlluminants][2][kWeightCount];
extern const double builtInWhitePoints[kBuiltInWeightedIlluminants][2][3];

// Illuminant 160 (A behind the ultraviolet-cut filter), kept outside the index.
extern const double uvCutWeights[2][kWeightCount];
extern const double uvCutWhitePoints[2][3];

// CIE 1931 2 degree and CIE 1964 10 degree colour-matching functions at 1 nm:
// x-bar for 360 ... 780 nm, then y-bar, then z-bar.
extern const double colorMatching2Degree[kColorMatchingCount];
extern const double colorMatching10Degree[kColorMatchingCount];

// Weights a 10 nm node receives in the Lagrange interpolation of 10 nm data at
// the 1 nm offsets -20 ... +20 nm around it, for the nodes 360, 370, 380 nm,
// the interior nodes 390 ... 750 nm, and 760, 770, 780 nm, in that order.
extern const float lagrangeKernels[kLagrangeKernelCount][kLagrangeKernelTaps];

}  // namespace spektrel

#endif
