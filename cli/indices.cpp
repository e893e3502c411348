#include "indices.h"

#include "errors.h"

namespace spektrel::cli {
namespace {

// The exports read exactly 36 values.
void RequireBands(const std::vector<float>& spectrum) {
    if (spectrum.size() != SPEKTREL_SPECTRUM_BANDS) throw DataError("internal: spectrum of wrong length");
}

}  // namespace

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

}  // namespace spektrel::cli
