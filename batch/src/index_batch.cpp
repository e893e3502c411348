// Brightness, whiteness and tint of many spectra: _SpectrumToIndex() once per item.
#include <cstring>

#include "batch_arguments.h"
#include "item_runs.h"
#include "spectrum_inputs.h"
#include "spektrel_batch.h"
#include "strided_records.h"

namespace spektrel_batch {
namespace {

// The one read-only record that both runs work from. Brightness() or WhitenessTint() fills it on
// its own stack and hands it through RunItems() as an untyped context, so the run given there must
// be the one whose result type `results` points to. Each reader keeps a reference to `spectra`,
// which holds because RunItems() joins its threads before the record goes out of scope.
struct IndexCall {
    SpectrumArray spectra;
    int32_t observer;
    int32_t illuminant;
    void* results;  // float brightness, or SpektrelBatchWhitenessTint
    int64_t resultStride;
    // One code per item, packed without a stride. Runs never overlap, so the threads write
    // different elements and need no lock.
    int32_t* codes;
};

// Brightness of items [begin, end): the export's first word, on a request
// that starts with the caller's value so that a failure leaves it as it was.
void BrightnessRun(const void* context, int64_t begin, int64_t end) {
    const IndexCall& call = *static_cast<const IndexCall*>(context);
    // One reader per run, not one shared by the call: its scratch buffer is overwritten by the
    // next At(), and its destructor adds the run's scan to the totals when this function returns.
    SpectrumReader reader(call.spectra);
    for (int64_t item = begin; item < end; ++item) {
        const Spectrum* spectrum = reader.At(item);
        unsigned char* stored = ItemAt(call.results, item, call.resultStride);
        // The zeroing gives the fields that brightness does not set a defined value. The float
        // then goes in and out by memcpy, as the stride may leave `stored` unaligned.
        IndexRequest request;
        std::memset(&request, 0, sizeof request);
        std::memcpy(&request.observerOrBrightness, stored, sizeof(float));
        // A failing item only records its code; the run goes on with the next one.
        call.codes[item] = _SpectrumToIndex(*spectrum, &request, INDEX_BRIGHTNESS);
        std::memcpy(stored, &request.observerOrBrightness, sizeof(float));
    }
}

// Whiteness and tint of items [begin, end), likewise starting from the
// caller's two values.
void WhitenessRun(const void* context, int64_t begin, int64_t end) {
    const IndexCall& call = *static_cast<const IndexCall*>(context);
    SpectrumReader reader(call.spectra);
    for (int64_t item = begin; item < end; ++item) {
        const Spectrum* spectrum = reader.At(item);
        unsigned char* stored = ItemAt(call.results, item, call.resultStride);
        IndexRequest request;
        // The first word carries the observer here, where BrightnessRun() uses the same word for
        // the result, so the caller's old values go into `whiteness` and `tint` instead.
        request.observerOrBrightness.observer = call.observer;
        request.illuminant = call.illuminant;
        std::memcpy(&request.whiteness, stored, sizeof(float));
        // Whiteness takes bytes 0 to 3 of the record and tint bytes 4 to 7.
        std::memcpy(&request.tint, stored + sizeof(float), sizeof(float));
        call.codes[item] = _SpectrumToIndex(*spectrum, &request, INDEX_WHITENESS_TINT);
        std::memcpy(stored, &request.whiteness, sizeof(float));
        std::memcpy(stored + sizeof(float), &request.tint, sizeof(float));
    }
}

// Checks the arguments, spreads BrightnessRun() over the threads and then reports the scan.
// `isDouble` is all that remains of the element type once the pointer is untyped, so it must agree
// with what the caller passed.
SpektrelBatchStatus Brightness(const void* spectra, bool isDouble, int64_t spectrumStride, int64_t count,
                               float* brightness, int64_t brightnessStride,
                               int32_t* codes, int32_t threads, SpektrelBatchInputScan* scan) {
    // The smallest record of the spectra follows the element type: 36 * 4 = 144 bytes for floats,
    // 36 * 8 = 288 for doubles.
    const StridedArray arrays[] = {
        {spectra, spectrumStride, static_cast<std::size_t>(SpectrumRecordSize(isDouble)), false},
        {brightness, brightnessStride, sizeof(float), false},
    };
    const SpektrelBatchStatus status = CheckArguments(arrays, 2, count, codes, threads);
    // A refusal returns before any item is computed and leaves `scan` unwritten.
    if (status != SPEKTREL_BATCH_OK) {
        return status;
    }
    SpectrumScanTotals totals;
    // Float spectra get no totals, which makes the reader's destructor return at once without
    // taking the lock. The two zeros are the observer and illuminant, which BrightnessRun() does
    // not read.
    const IndexCall call = {{spectra, spectrumStride, isDouble, isDouble ? &totals : nullptr},
                            0, 0, brightness, brightnessStride, codes};
    RunItems(count, threads, BrightnessRun, &call);
    // All threads are joined by now, so the totals can be read without their lock. If no item ran,
    // the record gets a count of 0 and minus infinity.
    ReportScan(totals, scan);
    // This says that the call was accepted; whether each item succeeded is told by `codes` alone.
    return SPEKTREL_BATCH_OK;
}

// Follows the same steps as Brightness(), with the observer and illuminant carried in the call
// record for every item.
SpektrelBatchStatus WhitenessTint(const void* spectra, bool isDouble, int64_t spectrumStride, int64_t count,
                                  int32_t observer, int32_t illuminant,
                                  SpektrelBatchWhitenessTint* results, int64_t resultStride,
                                  int32_t* codes, int32_t threads, SpektrelBatchInputScan* scan) {
    const StridedArray arrays[] = {
        {spectra, spectrumStride, static_cast<std::size_t>(SpectrumRecordSize(isDouble)), false},
        {results, resultStride, sizeof(SpektrelBatchWhitenessTint), false},
    };
    const SpektrelBatchStatus status = CheckArguments(arrays, 2, count, codes, threads);
    if (status != SPEKTREL_BATCH_OK) {
        return status;
    }
    SpectrumScanTotals totals;
    const IndexCall call = {{spectra, spectrumStride, isDouble, isDouble ? &totals : nullptr},
                            observer, illuminant, results, resultStride, codes};
    // The user illuminant brings the request down to 1, and RunItems() then calls the run directly
    // on the calling thread. Passing `threads` straight on would let workers read that
    // illuminant's process-wide tables.
    RunItems(count, ThreadsForIlluminant(illuminant, threads), WhitenessRun, &call);
    ReportScan(totals, scan);
    return SPEKTREL_BATCH_OK;
}

}  // namespace
}  // namespace spektrel_batch

extern "C" SPEKTREL_BATCH_API SpektrelBatchStatus spektrel_batch_brightness(
    const float* spectra, int64_t spectrumStride, int64_t count,
    float* brightness, int64_t brightnessStride,
    int32_t* codes, int32_t threads) {
    // Float spectra are not scanned, so there is no record to report to.
    return spektrel_batch::Brightness(spectra, false, spectrumStride, count, brightness, brightnessStride,
                                      codes, threads, nullptr);
}

extern "C" SPEKTREL_BATCH_API SpektrelBatchStatus spektrel_batch_brightness_double(
    const double* spectra, int64_t spectrumStride, int64_t count,
    float* brightness, int64_t brightnessStride,
    int32_t* codes, int32_t threads, SpektrelBatchInputScan* scan) {
    return spektrel_batch::Brightness(spectra, true, spectrumStride, count, brightness, brightnessStride,
                                      codes, threads, scan);
}

extern "C" SPEKTREL_BATCH_API SpektrelBatchStatus spektrel_batch_whiteness_tint(
    const float* spectra, int64_t spectrumStride, int64_t count,
    int32_t observer, int32_t illuminant,
    SpektrelBatchWhitenessTint* results, int64_t resultStride,
    int32_t* codes, int32_t threads) {
    return spektrel_batch::WhitenessTint(spectra, false, spectrumStride, count, observer, illuminant,
                                         results, resultStride, codes, threads, nullptr);
}

extern "C" SPEKTREL_BATCH_API SpektrelBatchStatus spektrel_batch_whiteness_tint_double(
    const double* spectra, int64_t spectrumStride, int64_t count,
    int32_t observer, int32_t illuminant,
    SpektrelBatchWhitenessTint* results, int64_t resultStride,
    int32_t* codes, int32_t threads, SpektrelBatchInputScan* scan) {
    // `true` makes each reader round its doubles to float and count the items that are not finite;
    // `scan` may be null if the caller does not want the findings.
    return spektrel_batch::WhitenessTint(spectra, true, spectrumStride, count, observer, illuminant,
                                         results, resultStride, codes, threads, scan);
}
