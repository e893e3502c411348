// Status densities of many spectra: _SpectrumToDensity() once per item.
#include <cstring>

#include "batch_arguments.h"
#include "item_runs.h"
#include "spektrel_batch.h"
#include "strided_records.h"

namespace spektrel_batch {
namespace {

using Spectrum = float[SPEKTREL_SPECTRUM_BANDS];

struct DensityCall {
    const float* spectra;
    int64_t spectrumStride;
    int32_t status;
    DensityResult* densities;
    int64_t densityStride;
    int32_t* codes;
};

// Items [begin, end): the record starts as the caller's, so that a status
// out of range (nothing written) leaves it as it was.
void DensityRun(const void* context, int64_t begin, int64_t end) {
    const DensityCall& call = *static_cast<const DensityCall*>(context);
    float scratch[SPEKTREL_SPECTRUM_BANDS];
    for (int64_t item = begin; item < end; ++item) {
        const Spectrum* spectrum = InputAt(call.spectra, item, call.spectrumStride,
                                           reinterpret_cast<Spectrum*>(scratch));
        unsigned char* stored = ItemAt(call.densities, item, call.densityStride);
        DensityResult densities;
        std::memcpy(&densities, stored, sizeof densities);
        call.codes[item] = _SpectrumToDensity(*spectrum, &densities, call.status);
        std::memcpy(stored, &densities, sizeof densities);
    }
}

}  // namespace
}  // namespace spektrel_batch

extern "C" SPEKTREL_BATCH_API SpektrelBatchStatus spektrel_batch_density(
    const float* spectra, int64_t spectrumStride, int64_t count, int32_t status,
    DensityResult* densities, int64_t densityStride,
    int32_t* codes, int32_t threads) {
    using namespace spektrel_batch;
    const StridedArray arrays[] = {
        {spectra, spectrumStride, sizeof(float) * SPEKTREL_SPECTRUM_BANDS, false},
        {densities, densityStride, sizeof(DensityResult), false},
    };
    const SpektrelBatchStatus check = CheckArguments(arrays, 2, count, codes, threads);
    if (check != SPEKTREL_BATCH_OK) {
        return check;
    }
    const DensityCall call = {spectra, spectrumStride, status, densities, densityStride, codes};
    RunItems(count, threads, DensityRun, &call);
    return SPEKTREL_BATCH_OK;
}
