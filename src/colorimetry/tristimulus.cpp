#include "colorimetry/tristimulus.h"

#include "builtin_tables.h"
#include "colorimetry/color_spaces.h"
#include "spektrel.h"

namespace spektrel {
namespace {

// Nodes of the weighting table: 360, 370 nm below the measured bands, then
// the 36 bands 380 ... 730 nm, then 740 ... 780 nm above them.
constexpr int kNodesBelowSpectrum = 2;
constexpr int kLastBand = SPEKTREL_SPECTRUM_BANDS - 1;

// Samples of the 5 nm source grid below the first band (360 ... 375 nm).
constexpr int kSourceSamplesBelowSpectrum = 4;
// The 1 nm colour-matching table is read every 5 nm: 85 samples, 360 ... 780 nm.
constexpr int kColorMatchingStride = 5;
constexpr int kColorMatchingSamplesRead = 85;
// 683 lm/W times the 5 nm step.
constexpr double kLuminousEfficacyTimesStep = 3415.0;
// Kept as the single-precision constant the instrument's results carry.
constexpr double kPhotometricScale = static_cast<double>(0.001f);

}  // namespace

// Tristimulus values by weighting-table summation (ASTM E308, 10 nm).
int WeightedTristimulus(const float* spectrum, const double* weights, double* xyz) {
    if (spectrum == nullptr || weights == nullptr || xyz == nullptr) return 0;
    const double* xWeights = weights;
    const double* yWeights = weights + kWeightNodeCount;
    const double* zWeights = weights + 2 * kWeightNodeCount;
    // The three sums advance side by side, band by band: each keeps its own
    // order of additions (ascending wavelength), so their results are those of
    // three separate passes, while the processor overlaps their additions
    // instead of waiting on one long chain at a time.
    double sumX = 0.0;
    double sumY = 0.0;
    double sumZ = 0.0;
    // The instrument does not measure 360 and 370 nm: the 380 nm value stands in.
    const double firstBand = static_cast<double>(spectrum[0]);
    for (int node = 0; node < kNodesBelowSpectrum; ++node) {
        sumX += firstBand * xWeights[node];
        sumY += firstBand * yWeights[node];
        sumZ += firstBand * zWeights[node];
    }
    for (int band = 0; band < SPEKTREL_SPECTRUM_BANDS; ++band) {
        const double value = static_cast<double>(spectrum[band]);
        const int node = band + kNodesBelowSpectrum;
        sumX += value * xWeights[node];
        sumY += value * yWeights[node];
        sumZ += value * zWeights[node];
    }
    // Nor 740 ... 780 nm: the 730 nm value stands in.
    const double lastBand = static_cast<double>(spectrum[kLastBand]);
    for (int node = kNodesBelowSpectrum + SPEKTREL_SPECTRUM_BANDS; node < kWeightNodeCount;
         ++node) {
        sumX += lastBand * xWeights[node];
        sumY += lastBand * yWeights[node];
        sumZ += lastBand * zWeights[node];
    }
    // Negative weights can pull a dark sample's sum below zero; it is
    // reported as black. A NaN is passed on so that bad input shows.
    xyz[0] = sumX < TINY ? 0.0 : sumX;
    xyz[1] = sumY < TINY ? 0.0 : sumY;
    xyz[2] = sumZ < TINY ? 0.0 : sumZ;
    return 1;
}

// Light-source bands on the 5 nm grid 360 ... 730 nm (hold below, midpoints between).
void SourceSpectrumOnFiveNanometreGrid(const float* spectrum, float* sourceSamples) {
    for (int sample = 0; sample < kSourceSamplesBelowSpectrum; ++sample) {
        sourceSamples[sample] = spectrum[0];
    }
    for (int band = 0; band < SPEKTREL_SPECTRUM_BANDS; ++band) {
        const int sample = kSourceSamplesBelowSpectrum + 2 * band;
        sourceSamples[sample] = spectrum[band];
        if (band < kLastBand) {
            sourceSamples[sample + 1] = (spectrum[band] + spectrum[band + 1]) * 0.5f;
        }
    }
}

// Photometric tristimulus values of a light source (CIE 15, 5 nm summation).
int SourceTristimulus(const float* sourceSamples, const double* colorMatching, double* xyz) {
    if (sourceSamples == nullptr || colorMatching == nullptr || xyz == nullptr) return 0;
    const double* xBar = colorMatching;
    const double* yBar = colorMatching + kColorMatchingSampleCount;
    const double* zBar = colorMatching + 2 * kColorMatchingSampleCount;
    double sumX = 0.0;
    double sumY = 0.0;
    double sumZ = 0.0;
    for (int sample = 0; sample < kColorMatchingSamplesRead; ++sample) {
        // Beyond 730 nm there is no measured power: the last sample stands in.
        const int held = sample < kSourceSampleCount ? sample : kSourceSampleCount - 1;
        const double power = static_cast<double>(sourceSamples[held]);
        const int nanometre = sample * kColorMatchingStride;
        sumX += power * xBar[nanometre];
        sumY += power * yBar[nanometre];
        sumZ += power * zBar[nanometre];
    }
    xyz[0] = sumX * kLuminousEfficacyTimesStep * kPhotometricScale;
    xyz[1] = sumY * kLuminousEfficacyTimesStep * kPhotometricScale;
    xyz[2] = sumZ * kLuminousEfficacyTimesStep * kPhotometricScale;
    return 1;
}

}  // namespace spektrel
