// The arithmetic-limit kernels on the inputs of the export they stand beside.
// Before timing, each kernel's result is compared bit for bit with what the
// library computes for the same input: a kernel that did less (or other)
// work than the export would make the ratio meaningless, so a mismatch ends
// the benchmark with an error.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "builtin_tables.h"
#include "colorimetry/user_illuminant.h"
#include "colorimetry/user_weight_tables.h"
#include "limit_kernels.h"
#include "realistic_inputs.h"
#include "spektrel.h"

namespace spektrel_bench {
namespace {

// Same bits, NaNs and signed zeros included.
template <typename Number>
bool SameBits(const Number* first, const Number* second, size_t count) {
    return std::memcmp(first, second, count * sizeof(Number)) == 0;
}

// The 3 x 43 sums and the CIELAB conversion for the spectra of BM_SpectrumToColor/Lab_D65_10deg.
void BM_Limit_SpectrumToLab(benchmark::State& state) {
    const std::vector<Spectrum>& spectra = ReflectanceSpectra();
    const double* weights = spektrel::builtInWeights[SPEKTREL_ILLUMINANT_D65][OBSERVER_10_DEGREE];
    const double* whitePoint = spektrel::builtInWhitePoints[SPEKTREL_ILLUMINANT_D65][OBSERVER_10_DEGREE];
    for (const Spectrum& spectrum : spectra) {
        ColorRequest request = {COLOR_LAB, OBSERVER_10_DEGREE, SPEKTREL_ILLUMINANT_D65, 0, 0, 0};
        _SpectrumToColor(spectrum.data(), &request);
        float lab[3];
        SpectrumToLabKernel(spectrum.data(), weights, whitePoint, lab);
        if (!SameBits(lab, &request.value1, 3)) {
            state.SkipWithError("the CIELAB kernel disagrees with _SpectrumToColor");
            return;
        }
    }
    float lab[3];
    for (auto _ : state) {
        for (const Spectrum& spectrum : spectra) {
            SpectrumToLabKernel(spectrum.data(), weights, whitePoint, lab);
            benchmark::DoNotOptimize(lab);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(spectra.size()));
}
BENCHMARK(BM_Limit_SpectrumToLab)->Name("BM_Limit/SpectrumToLab_D65_10deg");

// The interleave product written as literally as it is defined, one output
// pixel after the other: the reference the fast kernel must agree with.
void LiteralInterleaveProduct(const float* interleaveMatrix, const float* values, float* mixed) {
    for (int r = 0; r < kInterleavePixels; ++r) {
        float acc = 0.0f;
        for (int c = 0; c < kInterleavePixels; ++c) {
            const float weight = (r % 2) == (c % 2) ? interleaveMatrix[r * 64 + c / 2] : 0.0f;
            acc = values[c] * weight + acc;
        }
        mixed[r] = acc;
    }
}

// The two 128 x 128 interleave products of each measurement of BM_CalcPreRadFactor.
void BM_Limit_InterleaveProducts(benchmark::State& state) {
    const std::vector<Measurement>& measurements = Measurements();
    const int pixels = kInterleavePixels;
    std::vector<std::vector<float>> expandedWeights;
    std::vector<std::vector<float>> signalPairs;
    for (const Measurement& measurement : measurements) {
        std::vector<float> expanded(pixels * pixels);
        ExpandInterleaveMatrix(measurement.instrument.interleaveMatrix, expanded.data());
        expandedWeights.push_back(expanded);
        std::vector<float> signals(2 * pixels);
        const RawSignalRecord& raw = measurement.raw;
        for (int p = 0; p < pixels; ++p) {
            signals[p] = raw.signal1.pixels[p] - raw.dark.pixels[p];
            signals[pixels + p] = raw.signal2.pixels[p] - raw.dark.pixels[p];
        }
        signalPairs.push_back(signals);

        float fast[2 * kInterleavePixels];
        float literal[2 * kInterleavePixels];
        InterleaveProductsKernel(expanded.data(), signals.data(), fast);
        for (int s = 0; s < 2; ++s) {
            LiteralInterleaveProduct(measurement.instrument.interleaveMatrix,
                                     signals.data() + s * pixels, literal + s * pixels);
        }
        if (!SameBits(fast, literal, 2 * pixels)) {
            state.SkipWithError("the interleave kernel disagrees with the literal product");
            return;
        }
    }
    float mixed[2 * kInterleavePixels];
    size_t next = 0;
    for (auto _ : state) {
        InterleaveProductsKernel(expandedWeights[next].data(), signalPairs[next].data(), mixed);
        benchmark::DoNotOptimize(mixed);
        benchmark::ClobberMemory();
        next = (next + 1) % measurements.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Limit_InterleaveProducts)->Name("BM_Limit/InterleaveProducts");

// The 2 x 3 x 43 x 41 weighted sums of BM_RegUserIlluminant/WhiteLed, on the
// 1 nm distribution that the registration itself interpolated.
void BM_Limit_UserWeightSums(benchmark::State& state) {
    if (_RegUserIlluminant(&UserLedIlluminant()) != RESULT_OK) {
        state.SkipWithError("the white LED could not be registered");
        return;
    }
    std::vector<float> distribution(spektrel::userDistribution1nm,
                                    spektrel::userDistribution1nm + kDistributionSamples);
    std::vector<double> sums(2 * 3 * kUserNodes);
    UserWeightSumsKernel(distribution.data(), sums.data());
    // The registration divides the sums by the luminance normalisation; so must the check.
    const double* yBars[2] = {spektrel::colorMatching2Degree + kDistributionSamples,
                              spektrel::colorMatching10Degree + kDistributionSamples};
    for (int observer = 0; observer < 2; ++observer) {
        double luminance = 0.0;
        for (int i = 0; i < kDistributionSamples; ++i) {
            luminance += static_cast<double>(distribution[i]) * yBars[observer][i];
        }
        const double normalisation = luminance / 100.0;
        std::vector<double> weights(3 * kUserNodes);
        for (int w = 0; w < 3 * kUserNodes; ++w) {
            weights[w] = sums[observer * 3 * kUserNodes + w] / normalisation;
        }
        if (!SameBits(weights.data(), spektrel::userWeights[observer], 3 * kUserNodes)) {
            state.SkipWithError("the weighting kernel disagrees with _RegUserIlluminant");
            return;
        }
    }
    for (auto _ : state) {
        UserWeightSumsKernel(distribution.data(), sums.data());
        benchmark::DoNotOptimize(sums.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Limit_UserWeightSums)->Name("BM_Limit/UserWeightSums");

}  // namespace
}  // namespace spektrel_bench
