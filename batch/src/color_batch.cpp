// Colour values of many spectra: _SpectrumToColor() once per item.
#include <cstddef>
#include <cstring>

#include "batch_arguments.h"
#include "item_runs.h"
#include "spectrum_inputs.h"
#include "spektrel_batch.h"
#include "strided_records.h"

namespace spektrel_batch {
namespace {

// The arguments of one call, handed to every run through the untyped context pointer. Runs only
// read it; what they write goes through its pointers, at places that belong to their own items.
struct ColorCall {
    SpectrumArray spectra;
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
    // Each run builds its own reader, so no reader object is shared between threads.
    SpectrumReader reader(call.spectra);
    for (int64_t item = begin; item < end; ++item) {
        const Spectrum* spectrum = reader.At(item);
        unsigned char* values = ItemAt(call.colors, item, call.colorStride);
        ColorRequest request;
        request.colorSpace = call.colorSpace;
        request.observer = call.observer;
        request.illuminant = call.illuminant;
        // The three values are moved as one block of 12 bytes starting at value1, which relies on
        // value1, value2 and value3 lying next to each other in ColorRequest in that order.
        // Working on bytes also lets the caller's record have any alignment.
        unsigned char* requestValues = reinterpret_cast<unsigned char*>(&request) + offsetof(ColorRequest, value1);
        std::memcpy(requestValues, values, sizeof(SpektrelBatchColor));
        call.codes[item] = _SpectrumToColor(*spectrum, &request);
        // Copied back whatever the code says: where the export wrote nothing, the caller gets back
        // the bytes loaded above.
        std::memcpy(values, requestValues, sizeof(SpektrelBatchColor));
    }
}

// Common body of the float and double entry points. isDouble tells how the untyped spectra pointer
// is to be read, and so sets the smallest stride accepted: 144 bytes for floats, 288 for doubles.
SpektrelBatchStatus SpectrumToColor(const void* spectra, bool isDouble, int64_t spectrumStride, int64_t count,
                                    int32_t colorSpace, int32_t observer, int32_t illuminant,
                                    SpektrelBatchColor* colors, int64_t colorStride,
                                    int32_t* codes, int32_t threads, SpektrelBatchInputScan* scan) {
    const StridedArray arrays[] = {
        {spectra, spectrumStride, static_cast<std::size_t>(SpectrumRecordSize(isDouble)), false},
        {colors, colorStride, sizeof(SpektrelBatchColor), false},
    };
    const SpektrelBatchStatus status = CheckArguments(arrays, 2, count, codes, threads);
    if (status != SPEKTREL_BATCH_OK) {
        return status;
    }
    SpectrumScanTotals totals;
    // Only double spectra are scanned, so float calls pass no totals. The initialiser is
    // positional: its order must follow the fields of SpectrumArray and ColorCall.
    const ColorCall call = {{spectra, spectrumStride, isDouble, isDouble ? &totals : nullptr},
                            colorSpace, observer, illuminant, colors, colorStride, codes};
    // Both call and totals live on this stack frame, so the runs must all have ended when RunItems
    // returns. Illuminant 14 brings the thread count down to the calling thread.
    RunItems(count, ThreadsForIlluminant(illuminant, threads), ColorRun, &call);
    // Must come after RunItems, since the totals are complete only when the last run has ended. A
    // refused call has returned earlier and leaves scan untouched.
    ReportScan(totals, scan);
    return SPEKTREL_BATCH_OK;
}

}  // namespace
}  // namespace spektrel_batch

extern "C" SPEKTREL_BATCH_API SpektrelBatchStatus spektrel_batch_spectrum_to_color(
    const float* spectra, int64_t spectrumStride, int64_t count,
    int32_t colorSpace, int32_t observer, int32_t illuminant,
    SpektrelBatchColor* colors, int64_t colorStride,
    int32_t* codes, int32_t threads) {
    return spektrel_batch::SpectrumToColor(spectra, false, spectrumStride, count, colorSpace, observer, illuminant,
                                           colors, colorStride, codes, threads, nullptr);
}

extern "C" SPEKTREL_BATCH_API SpektrelBatchStatus spektrel_batch_spectrum_to_color_double(
    const double* spectra, int64_t spectrumStride, int64_t count,
    int32_t colorSpace, int32_t observer, int32_t illuminant,
    SpektrelBatchColor* colors, int64_t colorStride,
    int32_t* codes, int32_t threads, SpektrelBatchInputScan* scan) {
    return spektrel_batch::SpectrumToColor(spectra, true, spectrumStride, count, colorSpace, observer, illuminant,
                                           colors, colorStride, codes, threads, scan);
}
