/*
 * Compares the batch brightness and whiteness calls with loops over the single export
 * _SpectrumToIndex, byte for byte and code for code. That export works on an IndexRequest whose
 * first word holds the observer going in for whiteness but the brightness coming out for the other
 * type, so the helpers move values between request and output record themselves. The tests run the
 * helpers over layouts, thread counts, illuminants and observers, and a last one checks that the
 * random spectra give valid whiteness values at all.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "batch_inputs.h"
#include "spektrel_batch.h"

namespace spektrel_batch_test {
namespace {

// Brightness against one export call (type 0) per item, starting from the
// caller's value in the first word.
::testing::AssertionResult BrightnessBatchMatchesExport(int64_t count, const Layout& layout, int32_t threads) {
    StridedBuffer spectra = RandomSpectra(count, layout, 21);
    StridedBuffer values = OutputArray(count, sizeof(float), layout);
    // Both sides start from the same prefilled bytes, so an output that neither writes still
    // matches.
    StridedBuffer expected = values;
    std::vector<int32_t> codes(static_cast<std::size_t>(count), -99);
    std::vector<int32_t> expectedCodes(static_cast<std::size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        float spectrum[SPEKTREL_SPECTRUM_BANDS];
        std::memcpy(spectrum, spectra.item(i), sizeof spectrum);
        IndexRequest request = {};
        // The request was just zeroed, so the caller's bytes have to be put in first. Otherwise an
        // item whose value the export leaves alone would be copied back as zero and differ from
        // the batch output.
        std::memcpy(&request.observerOrBrightness, expected.item(i), sizeof(float));
        expectedCodes[static_cast<std::size_t>(i)] = _SpectrumToIndex(spectrum, &request, INDEX_BRIGHTNESS);
        std::memcpy(expected.item(i), &request.observerOrBrightness, sizeof(float));
    }
    const SpektrelBatchStatus status = spektrel_batch_brightness(
        spectra.first<float>(), spectra.stride(), count, values.first<float>(), values.stride(),
        codes.data(), threads);
    if (status != SPEKTREL_BATCH_OK) return ::testing::AssertionFailure() << "status " << status;
    if (codes != expectedCodes) return ::testing::AssertionFailure() << "result codes differ";
    // Comparing bytes also tells 0.0 from -0.0 and accepts a NaN with the same bits, which
    // comparing floats would not.
    if (values.bytes() != expected.bytes()) return ::testing::AssertionFailure() << "brightness bytes differ";
    return ::testing::AssertionSuccess();
}

// Whiteness and tint against one export call (type 1) per item.
::testing::AssertionResult WhitenessBatchMatchesExport(int32_t observer, int32_t illuminant, int64_t count,
                                                       const Layout& layout, int32_t threads) {
    StridedBuffer spectra = RandomSpectra(count, layout, 22);
    StridedBuffer values = OutputArray(count, sizeof(SpektrelBatchWhitenessTint), layout);
    StridedBuffer expected = values;
    std::vector<int32_t> codes(static_cast<std::size_t>(count), -99);
    std::vector<int32_t> expectedCodes(static_cast<std::size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        float spectrum[SPEKTREL_SPECTRUM_BANDS];
        std::memcpy(spectrum, spectra.item(i), sizeof spectrum);
        IndexRequest request = {};
        // For this request type the shared word is an input, so unlike in the brightness helper
        // nothing is read back from it.
        request.observerOrBrightness.observer = observer;
        request.illuminant = illuminant;
        // Whiteness sits at byte 0 of the output record and tint at byte 4. Both are loaded before
        // the call and stored after it, so a refused item keeps the caller's values unless the
        // export changes them.
        std::memcpy(&request.whiteness, expected.item(i), 4);
        std::memcpy(&request.tint, expected.item(i) + 4, 4);
        expectedCodes[static_cast<std::size_t>(i)] = _SpectrumToIndex(spectrum, &request, INDEX_WHITENESS_TINT);
        std::memcpy(expected.item(i), &request.whiteness, 4);
        std::memcpy(expected.item(i) + 4, &request.tint, 4);
    }
    const SpektrelBatchStatus status = spektrel_batch_whiteness_tint(
        spectra.first<float>(), spectra.stride(), count, observer, illuminant,
        values.first<SpektrelBatchWhitenessTint>(), values.stride(), codes.data(), threads);
    if (status != SPEKTREL_BATCH_OK) return ::testing::AssertionFailure() << "status " << status;
    if (codes != expectedCodes) return ::testing::AssertionFailure() << "result codes differ";
    if (values.bytes() != expected.bytes()) return ::testing::AssertionFailure() << "whiteness bytes differ";
    return ::testing::AssertionSuccess();
}

TEST(IndexBatch, BrightnessGivesTheExportsBitsInEveryLayoutAndThreadCount) {
    for (const Layout& layout : kLayouts) EXPECT_TRUE(BrightnessBatchMatchesExport(301, layout, 1));
    for (int32_t threads : kThreadCounts) {
        // The thread sweep stays with one layout and uses the larger item count.
        EXPECT_TRUE(BrightnessBatchMatchesExport(kManyItems, kLayouts[2], threads)) << threads;
    }
}

TEST(IndexBatch, WhitenessGivesTheExportsBitsForEveryIlluminantAndObserver) {
    // C, D50 and D65 give values for near-white items; the rest answer 209.
    for (int32_t illuminant : {1, 2, 3, 0, 13, 14, 240, -1}) {
        // Values such as observer 7 or illuminant -1 have no expected result written here; the
        // batch call has to answer whatever the export answers for them.
        for (int32_t observer : {0, 1, 7}) {
            for (const Layout& layout : kLayouts) {
                EXPECT_TRUE(WhitenessBatchMatchesExport(observer, illuminant, 301, layout, 1))
                    << "illuminant " << illuminant << " observer " << observer;
            }
        }
    }
    for (int32_t threads : kThreadCounts) {
        // D65 gives values for near-white items, so this sweep compares computed numbers as well
        // as refusals.
        EXPECT_TRUE(WhitenessBatchMatchesExport(OBSERVER_10_DEGREE, SPEKTREL_ILLUMINANT_D65, kManyItems,
                                                kLayouts[1], threads)) << threads;
    }
}

// The random spectra must reach the formula's range of validity, or the
// whiteness comparison above would only compare refusals.
TEST(IndexBatch, RandomSpectraIncludeValidWhiteness) {
    // Seed, count and layout are those of a run in the test above, and observer 1 with illuminant
    // 3 is one of its combinations, so what is counted here was also compared there.
    StridedBuffer spectra = RandomSpectra(301, kLayouts[0], 22);
    std::vector<SpektrelBatchWhitenessTint> values(301);
    std::vector<int32_t> codes(301);
    ASSERT_EQ(spektrel_batch_whiteness_tint(spectra.first<float>(), spectra.stride(), 301, 1, 3, values.data(),
                                            sizeof(SpektrelBatchWhitenessTint), codes.data(), 1),
              SPEKTREL_BATCH_OK);
    int valid = 0;
    // Adds 1 for each code equal to RESULT_OK.
    for (int32_t code : codes) valid += code == RESULT_OK;
    EXPECT_GT(valid, 5);
}

}  // namespace
}  // namespace spektrel_batch_test
