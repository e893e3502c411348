#include "fluorescence/fluorescence_model.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "bispectral_table.h"

namespace spektrel {
namespace {

// Below this difference the two measurement conditions excite the reference
// equally, so the target fluorescence says nothing about which to favour.
constexpr float kIndistinguishableFluorescence = 1e-7f;

// Below this wavelength the condition 2 measurement is taken unchanged, so
// the weights there are 1 whatever the fluorescence.
constexpr int kFirstBlendedWavelength = 400;  // nm

// Whether the reference emits at this wavelength at all.
bool EmitsAt(int wavelength) {
    return wavelength >= kBispectralFirstEmission && wavelength <= kBispectralLastEmission;
}

// Table row of an emission wavelength inside the emitting range.
int EmissionRow(int wavelength) { return (wavelength - kBispectralFirstEmission) / kGridStep; }

// Emission relative to the illumination at its own wavelength. Where the
// illuminant has no power there (0 / 0), the quotient is the processor's
// default NaN: on x86 its sign bit is set, on ARM it is clear. The x86 NaN
// is stored on every processor, so that the results that carry it agree to
// the bit wherever the library runs; a NaN the caller's data brought in is
// left as the arithmetic passes it on.
float RelativeEmission(float emission, float illumination) {
    const float relative = emission / illumination;
    if (std::isnan(relative) && !std::isnan(emission) && !std::isnan(illumination)) {
        const uint32_t x86DefaultNan = 0xffc00000u;
        float stored;
        std::memcpy(&stored, &x86DefaultNan, sizeof stored);
        return stored;
    }
    return relative;
}

}  // namespace

// Emission per grid point: the excitation grid points up to 450 nm, weighted by
// the table, relative to the illumination at the emission wavelength itself.
int FluorescenceFromGrid(float* fluorescence, const float* illumination) {
    if (illumination == nullptr) return 0;
    for (int k = 0; k < kGridPoints; ++k) {
        const int emission = kGridFirstWavelength + kGridStep * k;
        if (!EmitsAt(emission)) {
            fluorescence[k] = 0.0f;
            continue;
        }
        const float* row = bispectralTable[EmissionRow(emission)];
        float sum = 0.0f;
        // The grid starts at 360 nm, so the table's 300 to 350 nm columns
        // have no illumination to multiply here.
        for (int m = 0; kGridFirstWavelength + kGridStep * m <= kBispectralLastExcitation; ++m) {
            const int excitation = kGridFirstWavelength + kGridStep * m;
            const int column = (excitation - kBispectralFirstExcitation) / kGridStep;
            sum += (row[column] * kBispectralStep) * illumination[m];
        }
        fluorescence[k] = RelativeEmission(sum, illumination[k]);
    }
    return 1;
}

// Emission per grid point under a 5 nm illuminant: the table's excitation
// columns take the illuminant's 10 nm values (every other 5 nm sample),
// relative to its power at the emission wavelength.
int FluorescenceFromIlluminant(float* fluorescence, const IlluminantSpd& illuminant) {
    for (int k = 0; k < kGridPoints; ++k) {
        const int emission = kGridFirstWavelength + kGridStep * k;
        if (!EmitsAt(emission)) {
            fluorescence[k] = 0.0f;
            continue;
        }
        const float* row = bispectralTable[EmissionRow(emission)];
        float sum = 0.0f;
        for (int column = 0; column < kBispectralExcitationColumns; ++column) {
            const int excitation = kBispectralFirstExcitation + kGridStep * column;
            const int sample = (excitation - kIlluminantFirstWavelength) / kIlluminantStep;
            sum += (row[column] * kBispectralStep) * illuminant.power[sample];
        }
        const int emissionSample = (emission - kIlluminantFirstWavelength) / kIlluminantStep;
        fluorescence[k] = RelativeEmission(sum, illuminant.power[emissionSample]);
    }
    return 1;
}

// Weight per grid point by linear interpolation of the target fluorescence
// between the two conditions; it is not clipped, so the blend may extrapolate.
int FluorescenceWeights(float* blendWeight, const float* fluorescenceTarget,
                        const float* fluorescence2, const float* fluorescence1) {
    for (int k = 0; k < kGridPoints; ++k) {
        const int wavelength = kGridFirstWavelength + kGridStep * k;
        if (wavelength < kFirstBlendedWavelength) {
            blendWeight[k] = 1.0f;
        } else if (wavelength > kBispectralLastEmission) {
            // No fluorescence beyond the emitting range: both measurements
            // count equally.
            blendWeight[k] = 0.5f;
        } else {
            const float difference = fluorescence2[k] - fluorescence1[k];
            if (std::fabs(difference) < kIndistinguishableFluorescence) {
                blendWeight[k] = 0.5f;
            } else {
                blendWeight[k] = (fluorescenceTarget[k] - fluorescence1[k]) / difference;
            }
        }
    }
    return 1;
}

// Radiance factor per band: condition 2 below 400 nm, the mean above 610 nm,
// and the weighted mix of the two conditions in between.
int BlendRadianceFactors(float* result, const float* factor2, const float* factor1,
                         const float* blendWeight) {
    for (int i = 0; i < kSpectrumBands; ++i) {
        const int wavelength = kSpectrumFirstWavelength + kGridStep * i;
        const float weight = blendWeight[i];
        if (wavelength < kFirstBlendedWavelength) {
            result[i] = factor2[i];
        } else if (wavelength > kBispectralLastEmission) {
            result[i] = (factor2[i] + factor1[i]) * 0.5f;
        } else {
            result[i] = (1.0f - weight) * factor1[i] + weight * factor2[i];
        }
    }
    return 1;
}

}  // namespace spektrel
