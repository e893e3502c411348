// Colour difference of a sample against a reference CIELAB colour: CIE 1976
// Euclidean distance, CMC(l:c), CIE94 and CIEDE2000.
#ifndef SPEKTREL_DIFFERENCE_DELTA_E_H
#define SPEKTREL_DIFFERENCE_DELTA_E_H

#include "spektrel.h"

namespace spektrel {

// The whole colour-difference computation behind _CalcDeltaE. dL, da and db
// are written before the formula is checked; dE only on success.
// Returns 0, 201 (a CMC weighting function below TINY), 204 or 208.
ResultCode ComputeDeltaE(DeltaEResult* result, const LabColor* sample, const LabColor* reference,
                         int32_t formula, const DeltaEFactors* factors);

// The CIELCh differences shared by CMC(l:c) and CIE94. lchSample and
// lchReference hold L*, C*ab, hab (degrees); deltaA and deltaB are the plain
// Delta a*, Delta b*. Writes Delta L*, Delta C*ab and the signed Delta H*ab.
// Returns 1, or 0 when an array is missing.
int LChDifference(const double* lchSample, const double* lchReference, double deltaA,
                  double deltaB, double* deltaLightness, double* deltaChroma, double* deltaHue);

// CMC(l:c) total from the CIELCh differences, with the weighting functions of
// the reference colour alone. Returns 1, or 0 when SL, SC or SH is below TINY
// (or an array is missing).
int DeltaECmc(const double* lchReference, double deltaLightness, double deltaChroma,
              double deltaHue, double lightnessWeight, double chromaWeight, double* deltaE);

// CIEDE2000 total (CIE 142-2001, ISO/CIE 11664-6). labSample and labReference
// hold L*, a*, b*; chromaSample and chromaReference are their C*ab.
// Returns 1, or 0 when an array is missing.
int DeltaE2000(const double* labSample, const double* labReference, double chromaSample,
               double chromaReference, double lightnessFactor, double chromaFactor,
               double hueFactor, double* deltaE);

// CIEDE2000 hue angle h' in degrees (0 to 360) of the a', b' pair; not a number
// when either component is not a number.
// Returns 1, or 0 when `hue` is missing.
int HuePrime(double aPrime, double bPrime, double* hue);

}  // namespace spektrel

#endif
