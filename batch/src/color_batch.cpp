// Colour values of many spectra: _SpectrumToColor() once per item.
#include <cstddef>
#include <cstring>

#include "batch_arguments.h"
#include "item_runs.h"
#include "spektrel_batch.h"
#include "strided_records.h"

namespace spektrel_batch {
namespace {

using Spectrum = float[SPEKTREL_SPECTRUM_BANDS];

struct ColorCall {
    const float* spectra;
    int64_t spectrumStride;
    int32_t colorSpace;
    int32_t observer;
    int32_t illuminant;
    SpektrelBatchColor* colors;
    int64_t colorStride;
    int32_t* codes;
};

// Items [begin, end): the caller's three values go into the request first, so
// that a failing item leaves them exactly as the export leaves its request.
void ColorRun(const void* context, int64_t begin, int64_t end) {
    const ColorCall& call = *static_cast<const ColorCall*>(context);
    float scratch[SPEKTREL_SPECTRUM_BANDS];
    for (int64_t item = begin; item < end; ++item) {
        const Spectrum* spectrum = InputAt(call.spectra, item, call.spectrumStride,
                                           reinterpret_cast<Spectrum*>(scratch));
        unsigned char* values = ItemAt(call.colors, item, call.colorStride);
        ColorRequest request;
        request.colorSpace = call.colorSpace;
        request.observer = call.observer;
        request.illuminant = call.illuminant;
        unsigned char* requestValues = reinterpret_cast<unsigned char*>(&request) + offsetof(ColorRequest, value1);
        std::memcpy(requestValues, values, sizeof(SpektrelBatchColor));
        call.codes[item] = _SpectrumToColor(*spectrum, &request);
        std::memcpy(values, requestValues, sizeof(SpektrelBatchColor));
    }
}

}  // namespace
}  // namespace spektrel_batch

extern "C" SPEKTREL_BATCH_API SpektrelBatchStatus spektrel_batch_spectrum_to_color(
    const float* spectra, int64_t spectrumStride, int64_t count,
    int32_t colorSpace, int32_t observer, int32_t illuminant,
    SpektrelBatchColor* colors, int64_t colorStride,
    int32_t* codes, int32_t threads) {
    using namespace spektrel_batch;
    const StridedArray arrays[] = {
        {spectra, spectrumStride, sizeof(float) * SPEKTREL_SPECTRUM_BANDS, false},
        {colors, colorStride, sizeof(SpektrelBatchColor), false},
    };
    const SpektrelBatchStatus status = CheckArguments(arrays, 2, count, codes, threads);
    if (status != SPEKTREL_BATCH_OK) {
        return status;
    }
    const ColorCall call = {spectra, spectrumStride, colorSpace, observer, illuminant,
                            colors, colorStride, codes};
    // The user illuminant's tables are process-wide state: read them from one
    // thread, the one the host serialises against its registrations.
    RunItems(count, illuminant == SPEKTREL_ILLUMINANT_USER ? 1 : threads, ColorRun, &call);
    return SPEKTREL_BATCH_OK;
}
