// Colour differences of many pairs: _CalcDeltaE() once per pair.
#include <cstring>

#include "batch_arguments.h"
#include "item_runs.h"
#include "spektrel_batch.h"
#include "strided_records.h"

namespace spektrel_batch {
namespace {

// The arguments of one call, shared by all its runs. Both entry points fill it by position, so a
// new or moved field means changing both initialisers.
struct DeltaECall {
    const LabColor* samples;
    int64_t sampleStride;
    const LabColor* references;
    int64_t referenceStride;  // 0: one reference for every sample
    int32_t formula;
    const DeltaEFactors* factors;
    DeltaEResult* results;
    int64_t resultStride;
    int32_t* codes;
};

// Pairs [begin, end): the result record starts as the caller's, because the
// export writes dL, da, db and leaves dE as it was when the formula fails.
void DeltaERun(const void* context, int64_t begin, int64_t end) {
    const DeltaECall& call = *static_cast<const DeltaECall*>(context);
    // Local to the run, so two threads never use the same scratch record.
    LabColor sampleScratch;
    LabColor referenceScratch;
    for (int64_t item = begin; item < end; ++item) {
        const LabColor* sample = InputAt(call.samples, item, call.sampleStride, &sampleScratch);
        // With a stride of 12, item 5 is read 60 bytes past the first reference; with a stride of
        // 0 every item gets the first one.
        const LabColor* reference = InputAt(call.references, item, call.referenceStride, &referenceScratch);
        unsigned char* stored = ItemAt(call.results, item, call.resultStride);
        DeltaEResult result;
        std::memcpy(&result, stored, sizeof result);
        call.codes[item] = _CalcDeltaE(&result, sample, reference, call.formula, call.factors);
        // Written back on failure too, because a failed formula still delivers dL, da and db. The
        // dE stored then is the one loaded from the caller's record.
        std::memcpy(stored, &result, sizeof result);
    }
}

// The factors are read by every pair: one aligned copy serves all threads.
SpektrelBatchStatus RunDeltaE(DeltaECall call, int64_t count, int32_t threads) {
    // Declared outside the if so that it lives until RunItems has returned, as the runs read it
    // through call.factors.
    DeltaEFactors factors;
    // Null factors are passed on as null: the export itself decides whether the formula needs them
    // and gives 204 per item if so. Since call is a by-value copy, pointing it at the local
    // factors changes nothing for the caller.
    if (call.factors != nullptr) {
        std::memcpy(&factors, call.factors, sizeof factors);
        call.factors = &factors;
    }
    RunItems(count, threads, DeltaERun, &call);
    return SPEKTREL_BATCH_OK;
}

}  // namespace
}  // namespace spektrel_batch

extern "C" SPEKTREL_BATCH_API SpektrelBatchStatus spektrel_batch_delta_e(
    const LabColor* samples, int64_t sampleStride,
    const LabColor* references, int64_t referenceStride, int64_t count,
    int32_t formula, const DeltaEFactors* factors,
    DeltaEResult* results, int64_t resultStride,
    int32_t* codes, int32_t threads) {
    using namespace spektrel_batch;
    const StridedArray arrays[] = {
        {samples, sampleStride, sizeof(LabColor), false},
        {references, referenceStride, sizeof(LabColor), false},
        {results, resultStride, sizeof(DeltaEResult), false},
    };
    const SpektrelBatchStatus status = CheckArguments(arrays, 3, count, codes, threads);
    if (status != SPEKTREL_BATCH_OK) {
        return status;
    }
    return RunDeltaE({samples, sampleStride, references, referenceStride, formula, factors,
                      results, resultStride, codes}, count, threads);
}

extern "C" SPEKTREL_BATCH_API SpektrelBatchStatus spektrel_batch_delta_e_to_reference(
    const LabColor* samples, int64_t sampleStride, const LabColor* reference, int64_t count,
    int32_t formula, const DeltaEFactors* factors,
    DeltaEResult* results, int64_t resultStride,
    int32_t* codes, int32_t threads) {
    using namespace spektrel_batch;
    // Marking the reference as single exempts it from the stride check, which would otherwise
    // refuse its stride of 0 as shorter than 12 bytes. It also keeps count out of its span check.
    const StridedArray arrays[] = {
        {samples, sampleStride, sizeof(LabColor), false},
        {reference, 0, sizeof(LabColor), true},
        {results, resultStride, sizeof(DeltaEResult), false},
    };
    const SpektrelBatchStatus status = CheckArguments(arrays, 3, count, codes, threads);
    if (status != SPEKTREL_BATCH_OK) {
        return status;
    }
    // One aligned copy of the reference, read by every pair (stride 0).
    LabColor referenceCopy;
    // Safe to read only after the check has ruled out a null reference. This happens even for a
    // count of 0, so the reference must be readable then too. The copy stays on this frame while
    // RunDeltaE works, which returns only after the last pair.
    std::memcpy(&referenceCopy, reference, sizeof referenceCopy);
    return RunDeltaE({samples, sampleStride, &referenceCopy, 0, formula, factors,
                      results, resultStride, codes}, count, threads);
}
