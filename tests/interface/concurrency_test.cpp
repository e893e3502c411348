#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "spektrel.h"

// The calls that read only built-in tables (colour with a built-in
// illuminant, colour difference, density, indices) may run on many threads
// at once: each answer must be the same bits as on one thread. Under
// ThreadSanitizer (preset tsan) the same test also proves that these calls
// share no written state.
namespace {

constexpr int kThreadCount = 8;
constexpr int kRoundsPerThread = 20;
constexpr int kSpectrumCount = 4;

// Spectra a host sends: a warm ramp, a perfect white, a bluish white with
// whiteness and tint inside their range, and a dark, nearly black sample.
void MakeSpectra(float (*spectra)[SPEKTREL_SPECTRUM_BANDS]) {
    for (int band = 0; band < SPEKTREL_SPECTRUM_BANDS; ++band) {
        const float position = static_cast<float>(band) / (SPEKTREL_SPECTRUM_BANDS - 1);
        spectra[0][band] = 0.2f + 0.6f * position;
        spectra[1][band] = 1.0f;
        spectra[2][band] = band < 8 ? 0.98f : 0.9f;
        spectra[3][band] = 0.002f + 0.001f * position;
    }
}

constexpr int32_t kBuiltInIlluminants[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 160};
constexpr int kBuiltInCount = sizeof kBuiltInIlluminants / sizeof kBuiltInIlluminants[0];
constexpr int kReflectanceSpaces = 5;  // CIELAB, CIELCh, XYZ, Yxy, Hunter Lab
constexpr int32_t kSourceSpaces[] = {COLOR_XYZ, COLOR_YXY, COLOR_CCT};
constexpr int kSourceRequests = 2 * 2 * 3;  // ids 240 and 241, two observers, three spaces
constexpr int kColorRequests = kBuiltInCount * 2 * kReflectanceSpaces + kSourceRequests;
constexpr int kDifferencePairs = 3;
constexpr int kFormulas = 5;

// Every answer of the read-only exports for the fixed inputs, codes included.
struct Answers {
    ColorRequest colors[kSpectrumCount][kColorRequests];
    DensityResult densities[kSpectrumCount][5];
    IndexRequest indices[kSpectrumCount][3 + 3 * 2];
    DeltaEResult differences[kDifferencePairs][kFormulas];
    ResultCode codes[kSpectrumCount * (kColorRequests + 5 + 3 + 3 * 2) + kDifferencePairs * kFormulas];
};

// Calls every read-only export for every fixed input, in a fixed order.
void ComputeAnswers(Answers& answers) {
    std::memset(&answers, 0, sizeof answers);
    float spectra[kSpectrumCount][SPEKTREL_SPECTRUM_BANDS];
    MakeSpectra(spectra);
    int code = 0;
    for (int s = 0; s < kSpectrumCount; ++s) {
        int r = 0;
        for (int32_t illuminant : kBuiltInIlluminants) {
            for (int32_t observer = 0; observer < 2; ++observer) {
                for (int32_t space = 0; space < kReflectanceSpaces; ++space) {
                    ColorRequest& request = answers.colors[s][r++];
                    request.colorSpace = space;
                    request.observer = observer;
                    request.illuminant = illuminant;
                    answers.codes[code++] = _SpectrumToColor(spectra[s], &request);
                }
            }
        }
        for (int32_t source : {SPEKTREL_ILLUMINANT_LIGHT_SOURCE, SPEKTREL_ILLUMINANT_LIGHT_SOURCE_ALT}) {
            for (int32_t observer = 0; observer < 2; ++observer) {
                for (int32_t space : kSourceSpaces) {
                    ColorRequest& request = answers.colors[s][r++];
                    request.colorSpace = space;
                    request.observer = observer;
                    request.illuminant = source;
                    answers.codes[code++] = _SpectrumToColor(spectra[s], &request);
                }
            }
        }
        for (int32_t status = 0; status < 5; ++status) {
            answers.codes[code++] = _SpectrumToDensity(spectra[s], &answers.densities[s][status], status);
        }
        int i = 0;
        for (int32_t index : {INDEX_BRIGHTNESS, INDEX_BRIGHTNESS_ALT}) {
            answers.codes[code++] = _SpectrumToIndex(spectra[s], &answers.indices[s][i++], index);
        }
        for (int32_t illuminant : {SPEKTREL_ILLUMINANT_C, SPEKTREL_ILLUMINANT_D50, SPEKTREL_ILLUMINANT_D65}) {
            for (int32_t observer = 0; observer < 2; ++observer) {
                IndexRequest& request = answers.indices[s][i++];
                request.observerOrBrightness.observer = observer;
                request.illuminant = illuminant;
                answers.codes[code++] = _SpectrumToIndex(spectra[s], &request, INDEX_WHITENESS_TINT);
            }
        }
        // An index type out of range is answered without touching the request.
        answers.codes[code++] = _SpectrumToIndex(spectra[s], &answers.indices[s][i], 3);
    }

    const LabColor samples[kDifferencePairs] = {
        {50.0f, 2.6772f, -79.7751f}, {60.2574f, -34.0099f, 36.2677f}, {22.7233f, 20.0904f, -46.694f}};
    const LabColor references[kDifferencePairs] = {
        {50.0f, 0.0f, -82.7485f}, {60.4626f, -34.1751f, 39.4387f}, {23.0331f, 14.973f, -42.5619f}};
    const DeltaEFactors factors = {2.0f, 1.0f, 1.0f};
    for (int p = 0; p < kDifferencePairs; ++p) {
        for (int32_t formula = 0; formula < kFormulas; ++formula) {
            answers.codes[code++] = _CalcDeltaE(&answers.differences[p][formula], &samples[p],
                                                &references[p], formula, &factors);
        }
    }
}

TEST(Concurrency, ReadOnlyExportsGiveTheSameBitsOnManyThreads) {
    static Answers expected;
    ComputeAnswers(expected);
    // The inputs reach the computations that matter: most answers succeed.
    int successes = 0;
    for (ResultCode code : expected.codes) successes += code == RESULT_OK;
    EXPECT_GT(successes, static_cast<int>(sizeof expected.codes / sizeof expected.codes[0]) / 2);

    std::vector<int> differingRounds(kThreadCount, 0);
    std::atomic<int> waiting{kThreadCount};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreadCount; ++t) {
        threads.emplace_back([&, t] {
            // All threads start calling together, so that the calls overlap.
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            Answers answers;
            for (int round = 0; round < kRoundsPerThread; ++round) {
                ComputeAnswers(answers);
                if (std::memcmp(&answers, &expected, sizeof expected) != 0) ++differingRounds[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreadCount; ++t) {
        EXPECT_EQ(differingRounds[t], 0) << "thread " << t;
    }
}

}  // namespace
