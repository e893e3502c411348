#include "exports.h"

#include "common/errors.h"
#include "spektrel_host.h"

namespace spektrel::cli {
namespace {

// The exports read exactly 36 values.
void RequireBands(const std::vector<float>& spectrum) {
    if (spectrum.size() != SPEKTREL_SPECTRUM_BANDS) throw DataError("internal: spectrum of wrong length");
}

// Sizes the results of a call over `count` items; the records start zeroed,
// as a caller's records do before a single call.
template <typename Record>
void PrepareResults(BatchResults<Record>& results, std::size_t count) {
    results.values.assign(count, Record{});
    results.codes.assign(count, RESULT_OK);
}

// A batch call's own refusal can only be a fault of the tool (a null
// pointer, a bad stride): the arguments come from here.
void RequireBatchSuccess(SpektrelBatchStatus status, const char* call) {
    if (status != SPEKTREL_BATCH_OK)
        throw DataError(std::string("internal: ") + call + " returned " + std::to_string(status));
}

constexpr int64_t kSpectrumStride = sizeof(float) * SPEKTREL_SPECTRUM_BANDS;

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

// CIE whiteness and tint are defined for C, D50 and D65 only: the host rule.
bool WhitenessAccepts(int32_t illuminant) {
    return spektrel_host_whiteness_illuminant(illuminant) == 1;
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

// Results land in one contiguous record per item.
void ColorsOfSpectra(const SpectraRun& spectra, int32_t colorSpace, int32_t observer, int32_t illuminant,
                     Threads threads, BatchResults<SpektrelBatchColor>& results) {
    PrepareResults(results, spectra.count);
    if (spectra.count == 0) return;
    RequireBatchSuccess(
        spektrel_batch_spectrum_to_color(spectra.values, kSpectrumStride, static_cast<int64_t>(spectra.count),
                                         colorSpace, observer, illuminant, results.values.data(),
                                         sizeof(SpektrelBatchColor), results.codes.data(), threads.count),
        "spektrel_batch_spectrum_to_color");
}

// One reference for all samples.
void DifferencesToReference(const std::vector<LabColor>& samples, const LabColor& reference, int32_t formula,
                            const DeltaEFactors* factors, Threads threads,
                            BatchResults<DeltaEResult>& results) {
    PrepareResults(results, samples.size());
    if (samples.empty()) return;
    RequireBatchSuccess(
        spektrel_batch_delta_e_to_reference(
            samples.data(), sizeof(LabColor), &reference, static_cast<int64_t>(samples.size()), formula,
            factors, results.values.data(), sizeof(DeltaEResult), results.codes.data(), threads.count),
        "spektrel_batch_delta_e_to_reference");
}

// Brightness as percent, one float per item.
void BrightnessOfSpectra(const SpectraRun& spectra, Threads threads, BatchResults<float>& results) {
    PrepareResults(results, spectra.count);
    if (spectra.count == 0) return;
    RequireBatchSuccess(
        spektrel_batch_brightness(spectra.values, kSpectrumStride, static_cast<int64_t>(spectra.count),
                                  results.values.data(), sizeof(float), results.codes.data(), threads.count),
        "spektrel_batch_brightness");
}

// Whiteness and tint, one pair per item.
void WhitenessOfSpectra(const SpectraRun& spectra, int32_t observer, int32_t illuminant, Threads threads,
                        BatchResults<SpektrelBatchWhitenessTint>& results) {
    PrepareResults(results, spectra.count);
    if (spectra.count == 0) return;
    RequireBatchSuccess(
        spektrel_batch_whiteness_tint(
            spectra.values, kSpectrumStride, static_cast<int64_t>(spectra.count), observer, illuminant,
            results.values.data(), sizeof(SpektrelBatchWhitenessTint), results.codes.data(), threads.count),
        "spektrel_batch_whiteness_tint");
}

// Four densities per item.
void DensitiesOfSpectra(const SpectraRun& spectra, int32_t status, Threads threads,
                        BatchResults<DensityResult>& results) {
    PrepareResults(results, spectra.count);
    if (spectra.count == 0) return;
    RequireBatchSuccess(
        spektrel_batch_density(spectra.values, kSpectrumStride, static_cast<int64_t>(spectra.count), status,
                               results.values.data(), sizeof(DensityResult), results.codes.data(),
                               threads.count),
        "spektrel_batch_density");
}

}  // namespace spektrel::cli
