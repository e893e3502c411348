// The batch library on arrays of 200,000 items: every batch call at 1, 2, 4,
// 8 and all hardware threads, beside the plain loop of one export call per
// item that it replaces, in the same run. bench/batch_scaling.py turns the
// JSON output into speed-ups per thread count and the batch's own overhead.
//
// Wall-clock time is measured (UseRealTime): the work of the other threads
// would not show in the calling thread's CPU time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "realistic_inputs.h"
#include "spektrel.h"
#include "spektrel_batch.h"

namespace spektrel_bench {
namespace {

// As many items as the tool's throughput runs use: 29 MB of spectra, far
// beyond the caches, as a real batch is.
constexpr int64_t kBatchItems = 200000;

// A set repeated until it holds kBatchItems entries.
template <class Item>
std::vector<Item> Tiled(const std::vector<Item>& set) {
    // The set must not be empty, since the index is taken modulo its size. With a set of 1,000
    // entries, item 1,500 would be a copy of entry 500.
    std::vector<Item> items(static_cast<std::size_t>(kBatchItems));
    for (std::size_t i = 0; i < items.size(); ++i) items[i] = set[i % set.size()];
    return items;
}

// Built on the first call and kept until the process ends, so the benchmarks share one copy. They
// fetch it before their timing loop, which keeps the tiling out of the measured time.
const std::vector<Spectrum>& ManyReflectances() {
    static const std::vector<Spectrum> items = Tiled(ReflectanceSpectra());
    return items;
}
const std::vector<Spectrum>& ManyWhitePapers() {
    static const std::vector<Spectrum> items = Tiled(WhitePaperSpectra());
    return items;
}
const std::vector<Spectrum>& ManyLightSources() {
    static const std::vector<Spectrum> items = Tiled(LightSourceSpectra());
    return items;
}
// Each item holds its sample and its reference side by side, so the batch call has to step over
// whole pairs to read either one.
const std::vector<LabPair>& ManyLabPairs() {
    static const std::vector<LabPair> items = Tiled(LabPairs());
    return items;
}

// Every item must succeed, or the benchmark would time refusals.
bool AllSucceeded(const std::vector<int32_t>& codes, benchmark::State& state) {
    // The codes are overwritten in each iteration, so this looks at the last one only. That is
    // enough as long as the inputs stay the same from one iteration to the next.
    for (int32_t code : codes) {
        if (code != RESULT_OK) {
            // This marks the run as failed in the output, and the caller then leaves out Finish(),
            // so no rate is given for it.
            state.SkipWithError("an item of the batch failed");
            return false;
        }
    }
    return true;
}

// The call must also have been accepted.
bool BatchSucceeded(SpektrelBatchStatus status, const std::vector<int32_t>& codes, benchmark::State& state) {
    // The status is looked at first because the codes describe items only if the call was
    // accepted.
    if (status != SPEKTREL_BATCH_OK) {
        state.SkipWithError("the batch call refused its arguments");
        return false;
    }
    return AllSucceeded(codes, state);
}

void Finish(benchmark::State& state) {
    // Each iteration handles the whole array, so 10 iterations count as 2,000,000 items. The
    // library divides this by the measured time to give items per second.
    state.SetItemsProcessed(state.iterations() * kBatchItems);
}

// --- colour -----------------------------------------------------------------

void BM_BatchSpectrumToColor(benchmark::State& state, const std::vector<Spectrum>* (*spectraOf)(),
                             ColorRequest request) {
    // The set comes through a function so that it is built when the benchmark runs, not while the
    // benchmarks are being registered before main().
    const std::vector<Spectrum>& spectra = *spectraOf();
    // The outputs are allocated once, outside the loop, so that the timing covers the computation
    // and not the allocator.
    std::vector<SpektrelBatchColor> colors(spectra.size());
    std::vector<int32_t> codes(spectra.size());
    // The argument set by ThreadCounts(); 0 passes through unchanged and asks for every hardware
    // thread.
    const int32_t threads = static_cast<int32_t>(state.range(0));
    SpektrelBatchStatus status = SPEKTREL_BATCH_OK;
    for (auto _ : state) {
        // The vector holds its spectra one after another, so the address of the first band and a
        // stride of one Spectrum describe the whole array.
        status = spektrel_batch_spectrum_to_color(spectra[0].data(), sizeof(Spectrum), kBatchItems,
                                                  request.colorSpace, request.observer, request.illuminant,
                                                  colors.data(), sizeof(SpektrelBatchColor), codes.data(), threads);
        // Makes the compiler treat the results as read, so that it cannot drop or postpone the
        // writes of an iteration.
        benchmark::ClobberMemory();
    }
    if (BatchSucceeded(status, codes, state)) Finish(state);
}

// The baseline for the batch call of the same request: one thread, one export call per item, and
// results stored in the same layout, so that the two differ in how the items are driven.
void BM_LoopSpectrumToColor(benchmark::State& state, const std::vector<Spectrum>* (*spectraOf)(),
                            ColorRequest request) {
    const std::vector<Spectrum>& spectra = *spectraOf();
    std::vector<SpektrelBatchColor> colors(spectra.size());
    std::vector<int32_t> codes(spectra.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < spectra.size(); ++i) {
            // The export writes its three values into the request it is given, so each item starts
            // from a fresh copy and the shared request stays as it was.
            ColorRequest item = request;
            codes[i] = _SpectrumToColor(spectra[i].data(), &item);
            colors[i] = {item.value1, item.value2, item.value3};
        }
        benchmark::ClobberMemory();
    }
    if (AllSucceeded(codes, state)) Finish(state);
}

// The same spectra held in double precision, as numpy holds them: the batch
// rounds each to float on the thread that computes it and scans it.
void BM_BatchSpectrumToColorFromDouble(benchmark::State& state, const std::vector<Spectrum>* (*spectraOf)(),
                                       ColorRequest request) {
    const std::vector<Spectrum>& spectra = *spectraOf();
    std::vector<double> doubles;
    // The doubles are laid out before timing starts, 200,000 * 36 * 8 bytes or about 58 MB, twice
    // the size of the float array. Reserving first avoids moving them as the vector grows.
    doubles.reserve(spectra.size() * SPEKTREL_SPECTRUM_BANDS);
    for (const Spectrum& spectrum : spectra) doubles.insert(doubles.end(), spectrum.begin(), spectrum.end());
    std::vector<SpektrelBatchColor> colors(spectra.size());
    std::vector<int32_t> codes(spectra.size());
    const int32_t threads = static_cast<int32_t>(state.range(0));
    // Passed so that the call also reports its scan; the findings are not examined here.
    SpektrelBatchInputScan scan;
    SpektrelBatchStatus status = SPEKTREL_BATCH_OK;
    for (auto _ : state) {
        // The stride is 36 doubles, 288 bytes, because the spectra were flattened without gaps.
        status = spektrel_batch_spectrum_to_color_double(doubles.data(),
                                                         sizeof(double) * SPEKTREL_SPECTRUM_BANDS, kBatchItems,
                                                         request.colorSpace, request.observer, request.illuminant,
                                                         colors.data(), sizeof(SpektrelBatchColor), codes.data(),
                                                         threads, &scan);
        benchmark::ClobberMemory();
    }
    if (BatchSucceeded(status, codes, state)) Finish(state);
}

// BM_BatchSpectrumToColor() and its siblings take a function that returns a pointer, while the
// sets are handed out by reference; these two adapt one to the other.
const std::vector<Spectrum>* Reflectances() { return &ManyReflectances(); }
const std::vector<Spectrum>* LightSources() { return &ManyLightSources(); }

// --- colour difference ----------------------------------------------------

void BM_BatchDeltaE(benchmark::State& state, int32_t formula, DeltaEFactors factors) {
    const std::vector<LabPair>& pairs = ManyLabPairs();
    std::vector<DeltaEResult> results(pairs.size());
    std::vector<int32_t> codes(pairs.size());
    const int32_t threads = static_cast<int32_t>(state.range(0));
    SpektrelBatchStatus status = SPEKTREL_BATCH_OK;
    for (auto _ : state) {
        // Both inputs lie in the same array: one starts at the first pair's sample, the other at
        // its reference, and both advance by a whole LabPair. A stride of just the Lab value would
        // mix samples with references.
        status = spektrel_batch_delta_e(&pairs[0].sample, sizeof(LabPair), &pairs[0].reference, sizeof(LabPair),
                                        kBatchItems, formula, &factors, results.data(), sizeof(DeltaEResult),
                                        codes.data(), threads);
        benchmark::ClobberMemory();
    }
    if (BatchSucceeded(status, codes, state)) Finish(state);
}

void BM_LoopDeltaE(benchmark::State& state, int32_t formula, DeltaEFactors factors) {
    const std::vector<LabPair>& pairs = ManyLabPairs();
    std::vector<DeltaEResult> results(pairs.size());
    std::vector<int32_t> codes(pairs.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            // The export writes straight into the result array, so this loop needs no copy per
            // item, unlike the colour loop.
            codes[i] = _CalcDeltaE(&results[i], &pairs[i].sample, &pairs[i].reference, formula, &factors);
        }
        benchmark::ClobberMemory();
    }
    if (AllSucceeded(codes, state)) Finish(state);
}

// --- indices and density --------------------------------------------------

void BM_BatchBrightness(benchmark::State& state) {
    const std::vector<Spectrum>& spectra = ManyReflectances();
    // The initial zeros matter little to the result but are read: the batch loads each old value
    // into its request before calling the export.
    std::vector<float> values(spectra.size());
    std::vector<int32_t> codes(spectra.size());
    const int32_t threads = static_cast<int32_t>(state.range(0));
    SpektrelBatchStatus status = SPEKTREL_BATCH_OK;
    for (auto _ : state) {
        // With 8 threads granted, a run is 200,000 / (8 * 8) = 3,125 items, which makes 64 runs.
        // With 2 it would be 12,500, which is capped at 4,096 and makes 49 runs, the last one
        // shorter. With 1 thread the whole array is a single run.
        status = spektrel_batch_brightness(spectra[0].data(), sizeof(Spectrum), kBatchItems, values.data(),
                                           sizeof(float), codes.data(), threads);
        benchmark::ClobberMemory();
    }
    if (BatchSucceeded(status, codes, state)) Finish(state);
}

void BM_LoopBrightness(benchmark::State& state) {
    const std::vector<Spectrum>& spectra = ManyReflectances();
    std::vector<float> values(spectra.size());
    std::vector<int32_t> codes(spectra.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < spectra.size(); ++i) {
            // Zeroed for each item, as the batch does, because the result comes back in the word
            // that other index types use for the observer.
            IndexRequest request = {};
            codes[i] = _SpectrumToIndex(spectra[i].data(), &request, INDEX_BRIGHTNESS);
            values[i] = request.observerOrBrightness.brightness;
        }
        benchmark::ClobberMemory();
    }
    if (AllSucceeded(codes, state)) Finish(state);
}

void BM_BatchWhitenessTint(benchmark::State& state) {
    // White papers rather than the general reflectances, so that the items suit the whiteness
    // formula and are not refused.
    const std::vector<Spectrum>& spectra = ManyWhitePapers();
    std::vector<SpektrelBatchWhitenessTint> values(spectra.size());
    std::vector<int32_t> codes(spectra.size());
    const int32_t threads = static_cast<int32_t>(state.range(0));
    SpektrelBatchStatus status = SPEKTREL_BATCH_OK;
    for (auto _ : state) {
        // This illuminant is not the user one, so the requested thread count is kept and the call
        // can scale.
        status = spektrel_batch_whiteness_tint(spectra[0].data(), sizeof(Spectrum), kBatchItems,
                                               OBSERVER_10_DEGREE, SPEKTREL_ILLUMINANT_D65, values.data(),
                                               sizeof(SpektrelBatchWhitenessTint), codes.data(), threads);
        benchmark::ClobberMemory();
    }
    if (BatchSucceeded(status, codes, state)) Finish(state);
}

void BM_LoopWhitenessTint(benchmark::State& state) {
    const std::vector<Spectrum>& spectra = ManyWhitePapers();
    std::vector<SpektrelBatchWhitenessTint> values(spectra.size());
    std::vector<int32_t> codes(spectra.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < spectra.size(); ++i) {
            IndexRequest request = {};
            // Observer and illuminant are set again for each item, matching the work that
            // WhitenessRun() does per item, so the loop is not favoured by a reused request.
            request.observerOrBrightness.observer = OBSERVER_10_DEGREE;
            request.illuminant = SPEKTREL_ILLUMINANT_D65;
            codes[i] = _SpectrumToIndex(spectra[i].data(), &request, INDEX_WHITENESS_TINT);
            // The two floats are copied out in the order of the batch's record, so both benchmarks
            // fill the same array layout.
            values[i] = {request.whiteness, request.tint};
        }
        benchmark::ClobberMemory();
    }
    if (AllSucceeded(codes, state)) Finish(state);
}

void BM_BatchDensity(benchmark::State& state) {
    const std::vector<Spectrum>& spectra = ManyReflectances();
    std::vector<DensityResult> values(spectra.size());
    std::vector<int32_t> codes(spectra.size());
    const int32_t threads = static_cast<int32_t>(state.range(0));
    SpektrelBatchStatus status = SPEKTREL_BATCH_OK;
    for (auto _ : state) {
        // Results are packed DensityResult records, the same array that the loop version fills in
        // place.
        status = spektrel_batch_density(spectra[0].data(), sizeof(Spectrum), kBatchItems, DENSITY_STATUS_0,
                                        values.data(), sizeof(DensityResult), codes.data(), threads);
        benchmark::ClobberMemory();
    }
    if (BatchSucceeded(status, codes, state)) Finish(state);
}

void BM_LoopDensity(benchmark::State& state) {
    const std::vector<Spectrum>& spectra = ManyReflectances();
    std::vector<DensityResult> values(spectra.size());
    std::vector<int32_t> codes(spectra.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < spectra.size(); ++i) {
            // The density type is an argument of its own here, so there is no request to prepare
            // and the loop is little more than the export call.
            codes[i] = _SpectrumToDensity(spectra[i].data(), &values[i], DENSITY_STATUS_0);
        }
        benchmark::ClobberMemory();
    }
    if (AllSucceeded(codes, state)) Finish(state);
}

// Thread counts 1, 2, 4, 8 and 0 (every hardware thread).
void ThreadCounts(benchmark::internal::Benchmark* benchmark) {
    // Names the argument in the output, so that a run reads as threads:4 instead of a bare number.
    benchmark->ArgName("threads");
    // Each value registers a separate run of the benchmark. The count for 0 depends on the
    // machine, so its result may repeat one of the fixed counts.
    for (int threads : {1, 2, 4, 8, 0}) benchmark->Arg(threads);
    // The baselines do not pass through here and must be given the same clock and unit where they
    // are registered, or their times would not compare.
    benchmark->UseRealTime()->Unit(benchmark::kMillisecond);
}

// The trailing zeros are the places where the export puts its three values; the batch calls take
// only the first three fields.
const ColorRequest kLab = {COLOR_LAB, OBSERVER_10_DEGREE, SPEKTREL_ILLUMINANT_D65, 0, 0, 0};
const ColorRequest kCct = {COLOR_CCT, OBSERVER_2_DEGREE, SPEKTREL_ILLUMINANT_LIGHT_SOURCE, 0, 0, 0};
const DeltaEFactors kUnitFactors = {1.0f, 1.0f, 1.0f};
// The first two factors form the 2:1 ratio in the benchmark's label.
const DeltaEFactors kCmc21 = {2.0f, 1.0f, 1.0f};

// Batch and loop carry the same label for the same inputs, so their results can be set side by
// side. The batch yields five runs, one per thread count, and the loop yields one.
BENCHMARK_CAPTURE(BM_BatchSpectrumToColor, Lab_D65_10deg, Reflectances, kLab)->Apply(ThreadCounts);
BENCHMARK_CAPTURE(BM_LoopSpectrumToColor, Lab_D65_10deg, Reflectances, kLab)->UseRealTime()->Unit(benchmark::kMillisecond);
// This has no loop of its own. Set against the float batch with the same label and thread count,
// it shows what reading, rounding and scanning doubles adds.
BENCHMARK_CAPTURE(BM_BatchSpectrumToColorFromDouble, Lab_D65_10deg, Reflectances, kLab)->Apply(ThreadCounts);
BENCHMARK_CAPTURE(BM_BatchSpectrumToColor, LightSource_CCT_2deg, LightSources, kCct)->Apply(ThreadCounts);
BENCHMARK_CAPTURE(BM_LoopSpectrumToColor, LightSource_CCT_2deg, LightSources, kCct)->UseRealTime()->Unit(benchmark::kMillisecond);
// The factors here are all 1, and the CMC pair below runs on the same Lab pairs, so the two
// formulas can be compared as well.
BENCHMARK_CAPTURE(BM_BatchDeltaE, CIEDE2000, DELTA_E_CIEDE2000, kUnitFactors)->Apply(ThreadCounts);
BENCHMARK_CAPTURE(BM_LoopDeltaE, CIEDE2000, DELTA_E_CIEDE2000, kUnitFactors)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BatchDeltaE, CMC_2_1, DELTA_E_CMC, kCmc21)->Apply(ThreadCounts);
BENCHMARK_CAPTURE(BM_LoopDeltaE, CMC_2_1, DELTA_E_CMC, kCmc21)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchBrightness)->Apply(ThreadCounts);
BENCHMARK(BM_LoopBrightness)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchWhitenessTint)->Apply(ThreadCounts);
BENCHMARK(BM_LoopWhitenessTint)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchDensity)->Apply(ThreadCounts);
BENCHMARK(BM_LoopDensity)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace spektrel_bench

// Expands to a main() that reads the library's command-line flags, such as the filter and the JSON
// output format, and then runs the benchmarks registered above.
BENCHMARK_MAIN();
