#include "fluorescence/virtual_radiance_factor.h"

#include <cstring>

#include "colorimetry/illuminant_registry.h"
#include "fluorescence/fluorescence_model.h"

namespace spektrel {
namespace {

// The measured arrays start at 360 nm, the result at 380 nm.
constexpr int kSpectrumOffset = (kSpectrumFirstWavelength - kGridFirstWavelength) / kGridStep;

// Power sample of a 5 nm illuminant record at band i of the result.
constexpr int PowerSampleOfBand(int band) {
    return (kSpectrumFirstWavelength + kGridStep * band - kIlluminantFirstWavelength) / kIlluminantStep;
}

// Behind the ultraviolet-cut filter the illuminant keeps only a thousandth of
// its power at 380 and 390 nm, so those bands repeat the 400 nm value.
void AdjustForUltravioletCut(float* radianceFactor) {
    radianceFactor[0] = radianceFactor[2];
    radianceFactor[1] = radianceFactor[2];
}

// Where the user or spare distribution has no positive power, the illuminant
// cannot show the sample, so the value is cleared; the short-wavelength end is
// then filled with the first value that remains, so that the spectrum does not
// start with a run of zeros. A not-a-number power or value is kept as it is.
void AdjustForUserDistribution(float* radianceFactor, const IlluminantSpd& illuminant) {
    for (int i = 0; i < kSpectrumBands; ++i) {
        if (illuminant.power[PowerSampleOfBand(i)] <= 0.0f) radianceFactor[i] = 0.0f;
    }
    for (int first = 0; first < kSpectrumBands; ++first) {
        if (radianceFactor[first] != 0.0f) {
            for (int i = 0; i < first; ++i) radianceFactor[i] = radianceFactor[first];
            return;
        }
    }
}

}  // namespace

// Blend of the two measured radiance factors by where the reference's
// fluorescence under the wanted illuminant lies between its fluorescence under
// the two measurement illuminations, with the illuminant adjustments and the
// 730 nm band extrapolated from 710 and 720 nm.
ResultCode ComputeVirtualRadianceFactor(const PreRadFactorResult* input, float* radianceFactor,
                                        int32_t illuminant) {
    // Every failure below is thrown with its code and answered here, in one
    // place; nothing is written to the output before the blend.
    try {
        // Nothing can be delivered without somewhere to put it.
        if (radianceFactor == nullptr) throw CALIB_ERR_FLUORESCENCE;

        float fluorescence1[kGridPoints];
        float fluorescence2[kGridPoints];
        float fluorescenceTarget[kGridPoints];
        float blendWeight[kGridPoints];

        // A missing input is a missing illumination for the first step.
        const float* reference1 = input != nullptr ? input->reference1 : nullptr;
        const float* reference2 = input != nullptr ? input->reference2 : nullptr;
        if (!FluorescenceFromGrid(fluorescence1, reference1)) throw CALIB_ERR_FLUORESCENCE;
        if (!FluorescenceFromGrid(fluorescence2, reference2)) throw CALIB_ERR_FLUORESCENCE;

        const IlluminantSpd* record = FindIlluminantSpd(illuminant);
        if (record == nullptr) throw CALIB_ERR_ILLUMINANT;

        if (!FluorescenceFromIlluminant(fluorescenceTarget, *record)) throw CALIB_ERR_FLUORESCENCE;
        if (!FluorescenceWeights(blendWeight, fluorescenceTarget, fluorescence2, fluorescence1)) {
            throw CALIB_ERR_FLUORESCENCE;
        }
        BlendRadianceFactors(radianceFactor, input->preRadFactor2 + kSpectrumOffset,
                             input->preRadFactor1 + kSpectrumOffset, blendWeight + kSpectrumOffset);

        // Two bit-identical measurements mean a sample that does not respond
        // to the change of illumination: it is returned as measured.
        const bool measurementsDiffer =
            std::memcmp(input->preRadFactor1, input->preRadFactor2, sizeof input->preRadFactor1) != 0;
        if (measurementsDiffer) {
            if (illuminant == SPEKTREL_ILLUMINANT_A_UV_CUT) {
                AdjustForUltravioletCut(radianceFactor);
            } else if (illuminant >= SPEKTREL_ILLUMINANT_USER && illuminant <= SPEKTREL_ILLUMINANT_SPARE) {
                AdjustForUserDistribution(radianceFactor, *record);
            }
        }

        // The 730 nm band always continues the straight line through 710 and
        // 720 nm, whatever the blend or the adjustments left there.
        const int last = kSpectrumBands - 1;
        radianceFactor[last] = (radianceFactor[last - 1] - radianceFactor[last - 2]) + radianceFactor[last - 1];
        return RESULT_OK;
    } catch (eCALIB_ERROR_TYPES code) {
        return code;
    }
}

}  // namespace spektrel
