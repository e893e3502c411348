#include "exports.h"

#include "common/errors.h"

namespace spektrel::cli {
namespace {

// The exports read exactly 36 values.
void RequireBands(const std::vector<float>& spectrum) {
    if (spectrum.size() != SPEKTREL_SPECTRUM_BANDS) throw DataError("internal: spectrum of wrong length");
}

}  // namespace

// The registry is process-wide; loading it twice does no harm.
void LoadIlluminants() {
    _LoadIlluminantTable();
}

// The library copies the distribution; the record may go after the call.
ResultCode RegisterUserIlluminant(const IlluminantSpd& illuminant) {
    return _RegUserIlluminant(&illuminant);
}

// Fills a request's selectors and lets the library compute the values.
ColorResult SpectrumColor(const std::vector<float>& spectrum, int32_t colorSpace, int32_t observer,
                          int32_t illuminant) {
    ColorRequest request{};
    request.colorSpace = colorSpace;
    request.observer = observer;
    request.illuminant = illuminant;
    ColorResult result;
    // Every spectrum reaching here has been brought onto the 36-band grid.
    RequireBands(spectrum);
    result.code = _SpectrumToColor(spectrum.data(), &request);
    result.values = {request.value1, request.value2, request.value3};
    return result;
}

// The formula's factors are read only by CMC, CIE94 and CIEDE2000.
ResultCode ColorDifference(DeltaEResult& result, const LabColor& sample, const LabColor& reference,
                           int32_t formula, const DeltaEFactors* factors) {
    return _CalcDeltaE(&result, &sample, &reference, formula, factors);
}

// Index type 0 writes the brightness over the request's first word.
BrightnessResult SpectrumBrightness(const std::vector<float>& spectrum) {
    RequireBands(spectrum);
    IndexRequest request{};
    BrightnessResult result;
    result.code = _SpectrumToIndex(spectrum.data(), &request, INDEX_BRIGHTNESS);
    result.brightness = request.observerOrBrightness.brightness;
    return result;
}

// Index type 1 reads observer and illuminant and writes W and T.
WhitenessResult SpectrumWhiteness(const std::vector<float>& spectrum, int32_t observer, int32_t illuminant) {
    RequireBands(spectrum);
    IndexRequest request{};
    request.observerOrBrightness.observer = observer;
    request.illuminant = illuminant;
    WhitenessResult result;
    result.code = _SpectrumToIndex(spectrum.data(), &request, INDEX_WHITENESS_TINT);
    result.whiteness = request.whiteness;
    result.tint = request.tint;
    return result;
}

// One status, all four channels.
DensityValues SpectrumDensity(const std::vector<float>& spectrum, int32_t status) {
    RequireBands(spectrum);
    DensityValues result;
    result.code = _SpectrumToDensity(spectrum.data(), &result.densities, status);
    return result;
}

// Names the channels marked with the library's "no value".
std::string ChannelsWithoutDensity(const DensityResult& densities) {
    static const char* const kNames[] = {"red", "green", "blue", "visual"};
    const std::array<float, 4> channels = DensityChannels(densities);
    std::string names;
    for (int c = 0; c < 4; ++c) {
        if (channels[static_cast<std::size_t>(c)] != SPEKTREL_NO_VALUE) continue;
        if (!names.empty()) names += ", ";
        names += kNames[c];
    }
    return names;
}

// Field order of DensityResult.
std::array<float, 4> DensityChannels(const DensityResult& densities) {
    return {densities.red, densities.green, densities.blue, densities.visual};
}

// CIE whiteness and tint are defined for C, D50 and D65 only.
bool WhitenessAccepts(int32_t illuminant) {
    return illuminant == SPEKTREL_ILLUMINANT_C || illuminant == SPEKTREL_ILLUMINANT_D50 || illuminant == SPEKTREL_ILLUMINANT_D65;
}

// Works on the caller's calibration record, as a host does.
PreRadiance ComputePreRadiance(const RawSignalRecord& raw, const InstrumentRecord& instrument,
                               CalibrationData& calibration) {
    PreRadiance preRadiance;
    preRadiance.code = _CalcPreRadFactor(&raw, &instrument, &calibration, &preRadiance.result);
    return preRadiance;
}

// 36 values under the illuminant; untouched (zero) when the library refuses.
RadianceFactor ComputeRadianceFactor(const PreRadFactorResult& preRadiance, int32_t illuminant) {
    RadianceFactor factor;
    factor.values.assign(SPEKTREL_SPECTRUM_BANDS, 0.0f);
    factor.code = _CalcVirRadianceFactor(&preRadiance, factor.values.data(), illuminant);
    return factor;
}

}  // namespace spektrel::cli
