// The nine exports as a host calls them, on measurement-like inputs. Each
// iteration works through a whole input set, so that items per second is
// the rate of single calls; the harness loop itself costs nothing measurable.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "realistic_inputs.h"
#include "spektrel.h"

namespace spektrel_bench {
namespace {

// Colour of every spectrum of a set with one request, the request reused as a host would.
void BM_SpectrumToColor(benchmark::State& state, const std::vector<Spectrum>* spectra,
                        ColorRequest request) {
    // Untimed pass: a spectrum that fails would otherwise be timed as a cheap early return and
    // flatter the rate. It also counts how many spectra get a usable value.
    int answered = 0;
    for (const Spectrum& spectrum : *spectra) {
        // A fresh copy for each spectrum, because the call writes its results into the request it
        // is given.
        ColorRequest check = request;
        if (_SpectrumToColor(spectrum.data(), &check) != RESULT_OK) {
            // Returning here leaves before the timed loop, so the run reports an error instead of
            // a time.
            state.SkipWithError("a spectrum of the set has no colour");
            return;
        }
        // RESULT_OK does not imply a value: a call can succeed and still leave the no-value marker
        // in value2, so the two are tested separately.
        if (check.value2 != SPEKTREL_NO_VALUE) ++answered;
    }
    for (auto _ : state) {
        for (const Spectrum& spectrum : *spectra) {
            // The return code is passed on so that the call's result counts as used. The request
            // is not reset, so each call starts with the results of the one before in its value
            // fields.
            benchmark::DoNotOptimize(_SpectrumToColor(spectrum.data(), &request));
        }
        // Makes the compiler treat memory as read here, so the writes into the request cannot be
        // dropped as unused.
        benchmark::ClobberMemory();
    }
    // One iteration is a whole set: 100 iterations over 64 spectra would count as 6400 items.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(spectra->size()));
    // Share of the set with a value, from 0 to 1. The cast avoids integer division: 48 of 64 gives
    // 0.75, not 0.
    state.counters["answered"] = static_cast<double>(answered) / spectra->size();
}
// The captured arguments are evaluated on each entry to the benchmark, so the request starts
// afresh every time, while the spectra are built on the first use only.
BENCHMARK_CAPTURE(BM_SpectrumToColor, Lab_D65_10deg, &ReflectanceSpectra(),
                  ColorRequest{COLOR_LAB, OBSERVER_10_DEGREE, SPEKTREL_ILLUMINANT_D65, 0, 0, 0});
BENCHMARK_CAPTURE(BM_SpectrumToColor, XYZ_D50_2deg, &ReflectanceSpectra(),
                  ColorRequest{COLOR_XYZ, OBSERVER_2_DEGREE, SPEKTREL_ILLUMINANT_D50, 0, 0, 0});
BENCHMARK_CAPTURE(BM_SpectrumToColor, LightSource_CCT_2deg, &LightSourceSpectra(),
                  ColorRequest{COLOR_CCT, OBSERVER_2_DEGREE, SPEKTREL_ILLUMINANT_LIGHT_SOURCE, 0, 0, 0});

// One colour-difference formula over every sample/standard pair.
void BM_CalcDeltaE(benchmark::State& state, int32_t formula, DeltaEFactors factors) {
    // The first use builds the pairs by running _SpectrumToColor, which therefore has to happen
    // before the timed loop.
    const std::vector<LabPair>& pairs = LabPairs();
    for (const LabPair& pair : pairs) {
        DeltaEResult check;
        // Sample first, standard second. The order matters: CMC and CIE94 take their weights from
        // the standard, so swapping the two changes the result.
        if (_CalcDeltaE(&check, &pair.sample, &pair.reference, formula, &factors) != RESULT_OK) {
            state.SkipWithError("a pair of the set has no colour difference");
            return;
        }
    }
    DeltaEResult result;
    for (auto _ : state) {
        for (const LabPair& pair : pairs) {
            benchmark::DoNotOptimize(
                _CalcDeltaE(&result, &pair.sample, &pair.reference, formula, &factors));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pairs.size()));
}
BENCHMARK_CAPTURE(BM_CalcDeltaE, CIE76, DELTA_E_CIE76, DeltaEFactors{1.0f, 1.0f, 1.0f});
// Lightness 2 and chroma 1, the same 2:1 weighting that the LittleCMS benchmark passes, so the two
// times can be compared.
BENCHMARK_CAPTURE(BM_CalcDeltaE, CMC_2_1, DELTA_E_CMC, DeltaEFactors{2.0f, 1.0f, 1.0f});
BENCHMARK_CAPTURE(BM_CalcDeltaE, CIE94, DELTA_E_CIE94, DeltaEFactors{1.0f, 1.0f, 1.0f});
BENCHMARK_CAPTURE(BM_CalcDeltaE, CIEDE2000, DELTA_E_CIEDE2000, DeltaEFactors{1.0f, 1.0f, 1.0f});

// ISO brightness of the reflectance set, or CIE whiteness and tint of the white papers.
void BM_SpectrumToIndex(benchmark::State& state, int32_t index,
                        const std::vector<Spectrum>* spectra) {
    IndexRequest request;
    for (const Spectrum& spectrum : *spectra) {
        request.observerOrBrightness.observer = OBSERVER_10_DEGREE;
        // Only this pass sets the illuminant; the timed loop refills the observer alone and relies
        // on the value left here.
        request.illuminant = SPEKTREL_ILLUMINANT_D65;
        if (_SpectrumToIndex(spectrum.data(), &request, index) != RESULT_OK) {
            state.SkipWithError("a spectrum of the set has no index");
            return;
        }
    }
    for (auto _ : state) {
        for (const Spectrum& spectrum : *spectra) {
            // The brightness overwrites the observer field: a host refills it.
            request.observerOrBrightness.observer = OBSERVER_10_DEGREE;
            // The refill above is timed with the call, at the price of one store per spectrum.
            benchmark::DoNotOptimize(_SpectrumToIndex(spectrum.data(), &request, index));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(spectra->size()));
}
BENCHMARK_CAPTURE(BM_SpectrumToIndex, Brightness, INDEX_BRIGHTNESS, &ReflectanceSpectra());
BENCHMARK_CAPTURE(BM_SpectrumToIndex, WhitenessTint_D65_10deg, INDEX_WHITENESS_TINT,
                  &WhitePaperSpectra());

// The four densities of every reflectance, the status cycling through 0 ... 4.
void BM_SpectrumToDensity(benchmark::State& state) {
    const std::vector<Spectrum>& spectra = ReflectanceSpectra();
    DensityResult densities;
    // The status follows from the position, k % 5: spectrum 7 gets status 2. The timed loop uses
    // the same rule, so it repeats exactly the combinations checked here, and its rate is an
    // average over the five statuses.
    for (size_t k = 0; k < spectra.size(); ++k) {
        if (_SpectrumToDensity(spectra[k].data(), &densities, static_cast<int32_t>(k % 5)) !=
            RESULT_OK) {
            state.SkipWithError("a spectrum of the set has no density");
            return;
        }
    }
    for (auto _ : state) {
        for (size_t k = 0; k < spectra.size(); ++k) {
            benchmark::DoNotOptimize(
                _SpectrumToDensity(spectra[k].data(), &densities, static_cast<int32_t>(k % 5)));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(spectra.size()));
}
BENCHMARK(BM_SpectrumToDensity)->Name("BM_SpectrumToDensity/AllStatuses");

// Registration of a white LED as illuminant 14: interpolation and both weighting tables.
void BM_RegUserIlluminant(benchmark::State& state) {
    // Fetched before the loop, so that building the LED record is not timed.
    const IlluminantSpd& led = UserLedIlluminant();
    for (auto _ : state) {
        // The results go into library-wide tables, not into a buffer of the caller;
        // BM_Limit_UserWeightSums reads them back after a registration of its own.
        benchmark::DoNotOptimize(_RegUserIlluminant(&led));
        benchmark::ClobberMemory();
    }
    // One registration per iteration, so there is no set size to multiply by.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegUserIlluminant)->Name("BM_RegUserIlluminant/WhiteLed");

// One measurement through the whole pixel pipeline, the eight samples in turn.
void BM_CalcPreRadFactor(benchmark::State& state) {
    // Not const: the call writes to the calibration record. The set is shared and built once, so
    // those changes persist across iterations and into later benchmarks.
    std::vector<Measurement>& measurements = Measurements();
    PreRadFactorResult output;
    for (Measurement& measurement : measurements) {
        if (_CalcPreRadFactor(&measurement.raw, &measurement.instrument, &measurement.calibration,
                              &output) != RESULT_OK) {
            state.SkipWithError("a measurement of the set failed");
            return;
        }
    }
    // Unlike the set loops, each iteration makes a single call, and this index carries the
    // position from one to the next.
    size_t next = 0;
    for (auto _ : state) {
        Measurement& measurement = measurements[next];
        benchmark::DoNotOptimize(_CalcPreRadFactor(&measurement.raw, &measurement.instrument,
                                                   &measurement.calibration, &output));
        benchmark::ClobberMemory();
        // Wraps at the end of the set: with eight measurements, 7 is followed by (7 + 1) % 8 = 0.
        next = (next + 1) % measurements.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CalcPreRadFactor)->Name("BM_CalcPreRadFactor/Instrument128");

// Virtual radiance factor under one tabulated illuminant for the eight measurements.
void BM_CalcVirRadianceFactor(benchmark::State& state, int32_t illuminant) {
    // Loaded ahead of the checks and the timing, since the calls below name a tabulated
    // illuminant.
    _LoadIlluminantTable();
    std::vector<Measurement>& measurements = Measurements();
    // The pixel pipeline runs here once per measurement and its outputs are kept, so that the loop
    // times the virtual radiance factor alone.
    std::vector<PreRadFactorResult> inputs(measurements.size());
    for (size_t m = 0; m < measurements.size(); ++m) {
        if (_CalcPreRadFactor(&measurements[m].raw, &measurements[m].instrument,
                              &measurements[m].calibration, &inputs[m]) != RESULT_OK) {
            state.SkipWithError("a measurement of the set failed");
            return;
        }
    }
    // One float per band, overwritten by every call; only the cost of the calls matters, not the
    // values left at the end.
    float radianceFactor[SPEKTREL_SPECTRUM_BANDS];
    for (const PreRadFactorResult& input : inputs) {
        if (_CalcVirRadianceFactor(&input, radianceFactor, illuminant) != RESULT_OK) {
            state.SkipWithError("no virtual radiance factor for a measurement of the set");
            return;
        }
    }
    for (auto _ : state) {
        for (const PreRadFactorResult& input : inputs) {
            benchmark::DoNotOptimize(_CalcVirRadianceFactor(&input, radianceFactor, illuminant));
        }
        benchmark::ClobberMemory();
    }
    // Here an iteration covers all the inputs, whereas BM_CalcPreRadFactor takes one at a time;
    // with the factor, both rates count single calls.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(inputs.size()));
}
BENCHMARK_CAPTURE(BM_CalcVirRadianceFactor, D65, static_cast<int32_t>(SPEKTREL_ILLUMINANT_D65));
BENCHMARK_CAPTURE(BM_CalcVirRadianceFactor, A_UV_Cut, static_cast<int32_t>(SPEKTREL_ILLUMINANT_A_UV_CUT));

}  // namespace
}  // namespace spektrel_bench
