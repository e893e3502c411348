// LittleCMS 2, the colour-management library most hosts already link, on the
// very pairs that the library's own colour-difference benchmarks use. Its
// functions take the standard first (CMC weights come from it) and double
// precision: the pairs are widened once, before the timing.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <vector>

#include "realistic_inputs.h"

namespace spektrel_bench {
namespace {

// The pair set as LittleCMS takes it: standard, sample.
struct PeerPair {
    cmsCIELab reference;
    cmsCIELab sample;
};

// The benchmark pairs widened to double.
std::vector<PeerPair> PeerPairs() {
    std::vector<PeerPair> pairs;
    for (const LabPair& pair : LabPairs()) {
        pairs.push_back({{pair.reference.L, pair.reference.a, pair.reference.b},
                         {pair.sample.L, pair.sample.a, pair.sample.b}});
    }
    return pairs;
}

// One LittleCMS colour-difference function over every pair; the function is
// a template argument so that the loop calls it directly, with no dispatch
// that the library's side would not have.
template <typename Difference>
void RunPeer(benchmark::State& state, Difference difference) {
    const std::vector<PeerPair> pairs = PeerPairs();
    for (auto _ : state) {
        for (const PeerPair& pair : pairs) {
            benchmark::DoNotOptimize(difference(pair.reference, pair.sample));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pairs.size()));
}

// CIE 1976 distance.
void BM_LittleCms_cmsDeltaE(benchmark::State& state) {
    RunPeer(state, [](const cmsCIELab& reference, const cmsCIELab& sample) {
        return cmsDeltaE(&reference, &sample);
    });
}
BENCHMARK(BM_LittleCms_cmsDeltaE)->Name("BM_LittleCms/cmsDeltaE");

// CMC(2:1), the weights taken from the standard as in the library.
void BM_LittleCms_cmsCMCdeltaE(benchmark::State& state) {
    RunPeer(state, [](const cmsCIELab& reference, const cmsCIELab& sample) {
        return cmsCMCdeltaE(&reference, &sample, 2.0, 1.0);
    });
}
BENCHMARK(BM_LittleCms_cmsCMCdeltaE)->Name("BM_LittleCms/cmsCMCdeltaE_2_1");

// CIE94 with unit factors (LittleCMS has no parametric factors for it).
void BM_LittleCms_cmsCIE94DeltaE(benchmark::State& state) {
    RunPeer(state, [](const cmsCIELab& reference, const cmsCIELab& sample) {
        return cmsCIE94DeltaE(&reference, &sample);
    });
}
BENCHMARK(BM_LittleCms_cmsCIE94DeltaE)->Name("BM_LittleCms/cmsCIE94DeltaE");

// CIEDE2000 with kL = kC = kH = 1.
void BM_LittleCms_cmsCIE2000DeltaE(benchmark::State& state) {
    RunPeer(state, [](const cmsCIELab& reference, const cmsCIELab& sample) {
        return cmsCIE2000DeltaE(&reference, &sample, 1.0, 1.0, 1.0);
    });
}
BENCHMARK(BM_LittleCms_cmsCIE2000DeltaE)->Name("BM_LittleCms/cmsCIE2000DeltaE");

}  // namespace
}  // namespace spektrel_bench
