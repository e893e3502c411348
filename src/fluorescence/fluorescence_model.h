// The fluorescent reference model: how much the built-in reference material
// fluoresces under an illumination, and how that decides the blend of a
// sample's two measured radiance factors.
//
// Grids: fluorescence and weight arrays hold 38 values at 360, 370, ..., 730 nm
// (index k); radiance factors hold 36 values at 380, ..., 730 nm (index i = k - 2).
#ifndef SPEKTREL_FLUORESCENCE_FLUORESCENCE_MODEL_H
#define SPEKTREL_FLUORESCENCE_FLUORESCENCE_MODEL_H

#include "spektrel.h"

namespace spektrel {

constexpr int kGridPoints = SPEKTREL_GRID_POINTS;       // 360 ... 730 nm
constexpr int kSpectrumBands = SPEKTREL_SPECTRUM_BANDS; // 380 ... 730 nm
constexpr int kGridFirstWavelength = 360;               // nm
constexpr int kSpectrumFirstWavelength = 380;           // nm
constexpr int kGridStep = 10;                           // nm
constexpr int kIlluminantFirstWavelength = 300;         // nm
constexpr int kIlluminantStep = 5;                      // nm

// Fluorescent part of the reference's radiance factor (38 values) under an
// illumination given as relative power at the 38 grid points. Returns 0 and
// writes nothing when `illumination` is missing, else 1.
int FluorescenceFromGrid(float* fluorescence, const float* illumination);

// Fluorescent part of the reference's radiance factor (38 values) under a
// tabulated 5 nm illuminant. Returns 1.
int FluorescenceFromIlluminant(float* fluorescence, const IlluminantSpd& illuminant);

// Per-wavelength blend weight (38 values): where the target fluorescence lies
// between the fluorescence under condition 1 (weight 0) and condition 2
// (weight 1). Returns 1.
// Argument order: the fluorescence under condition 2 before that under condition 1.
int FluorescenceWeights(float* blendWeight, const float* fluorescenceTarget,
                        const float* fluorescence2, const float* fluorescence1);

// Blend of the radiance factors measured under conditions 2 and 1 (36 values
// each) with the weights of the same 36 wavelengths: condition 2's factor
// below 400 nm, the mean of both above 610 nm, (1 - w) factor1 + w factor2 in
// between. Returns 1.
// Argument order: the result, then condition 2's factor before condition 1's, then the weights.
int BlendRadianceFactors(float* result, const float* factor2, const float* factor1,
                         const float* blendWeight);

}  // namespace spektrel

#endif
