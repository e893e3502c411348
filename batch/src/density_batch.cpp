// Status densities of many spectra: _SpectrumToDensity() once per item.
#include <cstring>

#include "batch_arguments.h"
#include "item_runs.h"
#include "spectrum_inputs.h"
#include "spektrel_batch.h"
#include "strided_records.h"

namespace spektrel_batch {
namespace {

// The arguments of one call, shared by all its runs. Here status is the density status to compute,
// not the status of the batch call.
struct DensityCall {
    SpectrumArray spectra;
    int32_t status;
    DensityResult* densities;
    int64_t densityStride;
    int32_t* codes;
};

// Items [begin, end): the record starts as the caller's, so that a status
// out of range (nothing written) leaves it as it was.
void DensityRun(const void* context, int64_t begin, int64_t end) {
    const DensityCall& call = *static_cast<const DensityCall*>(context);
    SpectrumReader reader(call.spectra);
    for (int64_t item = begin; item < end; ++item) {
        const Spectrum* spectrum = reader.At(item);
        unsigned char* stored = ItemAt(call.densities, item, call.densityStride);
        DensityResult densities;
        // Going through a local record gives the export an aligned DensityResult even when the
        // caller's records are packed at odd addresses.
        std::memcpy(&densities, stored, sizeof densities);
        call.codes[item] = _SpectrumToDensity(*spectrum, &densities, call.status);
        // The copy back does not depend on the code: an item with 207 still carries densities and
        // no-value markers that the caller must receive.
        std::memcpy(stored, &densities, sizeof densities);
    }
}

// Common body of the float and double entry points, which differ in the record size, the way
// spectra are read and whether a scan is made.
SpektrelBatchStatus SpectrumToDensity(const void* spectra, bool isDouble, int64_t spectrumStride, int64_t count,
                                      int32_t status, DensityResult* densities, int64_t densityStride,
                                      int32_t* codes, int32_t threads, SpektrelBatchInputScan* scan) {
    const StridedArray arrays[] = {
        {spectra, spectrumStride, static_cast<std::size_t>(SpectrumRecordSize(isDouble)), false},
        {densities, densityStride, sizeof(DensityResult), false},
    };
    // Named check because status is already the density status. A density status out of range is
    // not caught here; it passes through to the export, which answers 204 for each item.
    const SpektrelBatchStatus check = CheckArguments(arrays, 2, count, codes, threads);
    if (check != SPEKTREL_BATCH_OK) {
        return check;
    }
    // Gathers what the runs find in double spectra. For float spectra no run gets its address.
    SpectrumScanTotals totals;
    const DensityCall call = {{spectra, spectrumStride, isDouble, isDouble ? &totals : nullptr},
                              status, densities, densityStride, codes};
    // No illuminant is involved, so the caller's thread count is passed on as it stands.
    RunItems(count, threads, DensityRun, &call);
    // Read only now that every run has ended, so the figures cover the whole array.
    ReportScan(totals, scan);
    return SPEKTREL_BATCH_OK;
}

}  // namespace
}  // namespace spektrel_batch

extern "C" SPEKTREL_BATCH_API SpektrelBatchStatus spektrel_batch_density(
    const float* spectra, int64_t spectrumStride, int64_t count, int32_t status,
    DensityResult* densities, int64_t densityStride,
    int32_t* codes, int32_t threads) {
    // Float calls have no scan to fill, hence the null at the end.
    return spektrel_batch::SpectrumToDensity(spectra, false, spectrumStride, count, status, densities,
                                             densityStride, codes, threads, nullptr);
}

extern "C" SPEKTREL_BATCH_API SpektrelBatchStatus spektrel_batch_density_double(
    const double* spectra, int64_t spectrumStride, int64_t count, int32_t status,
    DensityResult* densities, int64_t densityStride,
    int32_t* codes, int32_t threads, SpektrelBatchInputScan* scan) {
    return spektrel_batch::SpectrumToDensity(spectra, true, spectrumStride, count, status, densities,
                                             densityStride, codes, threads, scan);
}
