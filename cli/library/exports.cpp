#include "exports.h"

#include <memory>

#include "common/errors.h"
#include "common/slices.h"
#include "spektrel_host.h"
#include "spektrel_readers_threads.hpp"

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

// A batch call spread over threads of the tool's own, which wait between
// chunks, each slice one call on one thread: left to the batch library,
// every chunk would start and end a thread per core (the library keeps none
// beyond a call), and each start and end takes the process's lock on its
// memory map, which the threads parsing and formatting need for their page
// faults. `call(begin, end)` computes items [begin, end). The user
// illuminant (14) stays on the calling thread, the host rule.
template <typename Call>
void BatchInSlices(std::size_t count, Threads threads, int32_t illuminant, const char* name, const Call& call) {
    thread_local std::unique_ptr<readers::PieceWorkers> workers;
    const int32_t allowed = spektrel_host_illuminant_threads(illuminant, threads.count);
    if (allowed == 1) {
        RequireBatchSuccess(call(0, count), name);
        return;
    }
    ForEachSlice(workers, allowed, count,
                 [&](std::size_t begin, std::size_t end) { RequireBatchSuccess(call(begin, end), name); });
}

// Any illuminant but the user's, for the calls that name none.
constexpr int32_t kNoIlluminant = 0;

// The spectra of a run from `begin` on.
const float* From(const SpectraRun& spectra, std::size_t begin) {
    return spectra.values + begin * SPEKTREL_SPECTRUM_BANDS;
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
    BatchInSlices(spectra.count, threads, illuminant, "spektrel_batch_spectrum_to_color",
                  [&](std::size_t begin, std::size_t end) {
                      return spektrel_batch_spectrum_to_color(
                          From(spectra, begin), kSpectrumStride,
                          static_cast<int64_t>(end - begin), colorSpace, observer, illuminant,
                          results.values.data() + begin, sizeof(SpektrelBatchColor), results.codes.data() + begin, 1);
                  });
}

// One reference for all samples.
void DifferencesToReference(const std::vector<LabColor>& samples, const LabColor& reference, int32_t formula,
                            const DeltaEFactors* factors, Threads threads,
                            BatchResults<DeltaEResult>& results) {
    PrepareResults(results, samples.size());
    if (samples.empty()) return;
    BatchInSlices(samples.size(), threads, kNoIlluminant, "spektrel_batch_delta_e_to_reference",
                  [&](std::size_t begin, std::size_t end) {
                      return spektrel_batch_delta_e_to_reference(
                          samples.data() + begin, sizeof(LabColor), &reference, static_cast<int64_t>(end - begin),
                          formula, factors, results.values.data() + begin, sizeof(DeltaEResult),
                          results.codes.data() + begin, 1);
                  });
}

// Brightness as percent, one float per item.
void BrightnessOfSpectra(const SpectraRun& spectra, Threads threads, BatchResults<float>& results) {
    PrepareResults(results, spectra.count);
    if (spectra.count == 0) return;
    BatchInSlices(spectra.count, threads, kNoIlluminant, "spektrel_batch_brightness",
                  [&](std::size_t begin, std::size_t end) {
                      return spektrel_batch_brightness(From(spectra, begin), kSpectrumStride,
                                                       static_cast<int64_t>(end - begin), results.values.data() + begin,
                                                       sizeof(float), results.codes.data() + begin, 1);
                  });
}

// Whiteness and tint, one pair per item.
void WhitenessOfSpectra(const SpectraRun& spectra, int32_t observer, int32_t illuminant, Threads threads,
                        BatchResults<SpektrelBatchWhitenessTint>& results) {
    PrepareResults(results, spectra.count);
    if (spectra.count == 0) return;
    BatchInSlices(spectra.count, threads, illuminant, "spektrel_batch_whiteness_tint",
                  [&](std::size_t begin, std::size_t end) {
                      return spektrel_batch_whiteness_tint(
                          From(spectra, begin), kSpectrumStride,
                          static_cast<int64_t>(end - begin), observer, illuminant, results.values.data() + begin,
                          sizeof(SpektrelBatchWhitenessTint), results.codes.data() + begin, 1);
                  });
}

// Four densities per item.
void DensitiesOfSpectra(const SpectraRun& spectra, int32_t status, Threads threads,
                        BatchResults<DensityResult>& results) {
    PrepareResults(results, spectra.count);
    if (spectra.count == 0) return;
    BatchInSlices(spectra.count, threads, kNoIlluminant, "spektrel_batch_density",
                  [&](std::size_t begin, std::size_t end) {
                      return spektrel_batch_density(From(spectra, begin), kSpectrumStride,
                                                    static_cast<int64_t>(end - begin), status,
                                                    results.values.data() + begin, sizeof(DensityResult),
                                                    results.codes.data() + begin, 1);
                  });
}

}  // namespace spektrel::cli
