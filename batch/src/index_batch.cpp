// Brightness, whiteness and tint of many spectra: _SpectrumToIndex() once per item.
#include <cstring>

#include "batch_arguments.h"
#include "item_runs.h"
#include "spektrel_batch.h"
#include "strided_records.h"

namespace spektrel_batch {
namespace {

using Spectrum = float[SPEKTREL_SPECTRUM_BANDS];

struct IndexCall {
    const float* spectra;
    int64_t spectrumStride;
    int32_t observer;
    int32_t illuminant;
    void* results;  // float brightness, or SpektrelBatchWhitenessTint
    int64_t resultStride;
    int32_t* codes;
};

// Brightness of items [begin, end): the export's first word, on a request
// that starts with the caller's value so that a failure leaves it as it was.
void BrightnessRun(const void* context, int64_t begin, int64_t end) {
    const IndexCall& call = *static_cast<const IndexCall*>(context);
    float scratch[SPEKTREL_SPECTRUM_BANDS];
    for (int64_t item = begin; item < end; ++item) {
        const Spectrum* spectrum = InputAt(call.spectra, item, call.spectrumStride,
                                           reinterpret_cast<Spectrum*>(scratch));
        unsigned char* stored = ItemAt(call.results, item, call.resultStride);
        IndexRequest request;
        std::memset(&request, 0, sizeof request);
        std::memcpy(&request.observerOrBrightness, stored, sizeof(float));
        call.codes[item] = _SpectrumToIndex(*spectrum, &request, INDEX_BRIGHTNESS);
        std::memcpy(stored, &request.observerOrBrightness, sizeof(float));
    }
}

// Whiteness and tint of items [begin, end), likewise starting from the
// caller's two values.
void WhitenessRun(const void* context, int64_t begin, int64_t end) {
    const IndexCall& call = *static_cast<const IndexCall*>(context);
    float scratch[SPEKTREL_SPECTRUM_BANDS];
    for (int64_t item = begin; item < end; ++item) {
        const Spectrum* spectrum = InputAt(call.spectra, item, call.spectrumStride,
                                           reinterpret_cast<Spectrum*>(scratch));
        unsigned char* stored = ItemAt(call.results, item, call.resultStride);
        IndexRequest request;
        request.observerOrBrightness.observer = call.observer;
        request.illuminant = call.illuminant;
        std::memcpy(&request.whiteness, stored, sizeof(float));
        std::memcpy(&request.tint, stored + sizeof(float), sizeof(float));
        call.codes[item] = _SpectrumToIndex(*spectrum, &request, INDEX_WHITENESS_TINT);
        std::memcpy(stored, &request.whiteness, sizeof(float));
        std::memcpy(stored + sizeof(float), &request.tint, sizeof(float));
    }
}

}  // namespace
}  // namespace spektrel_batch

extern "C" SPEKTREL_BATCH_API SpektrelBatchStatus spektrel_batch_brightness(
    const float* spectra, int64_t spectrumStride, int64_t count,
    float* brightness, int64_t brightnessStride,
    int32_t* codes, int32_t threads) {
    using namespace spektrel_batch;
    const StridedArray arrays[] = {
        {spectra, spectrumStride, sizeof(float) * SPEKTREL_SPECTRUM_BANDS, false},
        {brightness, brightnessStride, sizeof(float), false},
    };
    const SpektrelBatchStatus status = CheckArguments(arrays, 2, count, codes, threads);
    if (status != SPEKTREL_BATCH_OK) {
        return status;
    }
    const IndexCall call = {spectra, spectrumStride, 0, 0, brightness, brightnessStride, codes};
    RunItems(count, threads, BrightnessRun, &call);
    return SPEKTREL_BATCH_OK;
}

extern "C" SPEKTREL_BATCH_API SpektrelBatchStatus spektrel_batch_whiteness_tint(
    const float* spectra, int64_t spectrumStride, int64_t count,
    int32_t observer, int32_t illuminant,
    SpektrelBatchWhitenessTint* results, int64_t resultStride,
    int32_t* codes, int32_t threads) {
    using namespace spektrel_batch;
    const StridedArray arrays[] = {
        {spectra, spectrumStride, sizeof(float) * SPEKTREL_SPECTRUM_BANDS, false},
        {results, resultStride, sizeof(SpektrelBatchWhitenessTint), false},
    };
    const SpektrelBatchStatus status = CheckArguments(arrays, 2, count, codes, threads);
    if (status != SPEKTREL_BATCH_OK) {
        return status;
    }
    const IndexCall call = {spectra, spectrumStride, observer, illuminant, results, resultStride, codes};
    // A whiteness under illuminant 14 reads the user tables, process-wide
    // state: from the calling thread only.
    RunItems(count, illuminant == SPEKTREL_ILLUMINANT_USER ? 1 : threads, WhitenessRun, &call);
    return SPEKTREL_BATCH_OK;
}
