/*
 * Compares the batch density call with a loop of single _SpectrumToDensity calls over the same
 * random spectra, asking for identical bytes rather than close values. The helper prefills one
 * output array, copies it, lets the exports fill one copy and the batch call the other, then
 * compares the status, the result codes and the buffers. The tests vary the status argument, the
 * memory layout and the thread count, and check that the random set contains items without a
 * density.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "batch_inputs.h"
#include "spektrel_batch.h"

namespace spektrel_batch_test {
namespace {

// Densities against one export call per item on a record that starts as the
// output did: 207 items keep their no-value markers, 204 leaves the record.
::testing::AssertionResult DensityBatchMatchesExport(int32_t status, int64_t count, const Layout& layout,
                                                     int32_t threads) {
    StridedBuffer spectra = RandomSpectra(count, layout, 31);
    StridedBuffer densities = OutputArray(count, sizeof(DensityResult), layout);
    // The copy is made before either side writes, so a record that both leave alone still compares
    // equal.
    StridedBuffer expected = densities;
    // Filled with -99 so that an item the batch skips shows up as a differing code.
    std::vector<int32_t> codes(static_cast<std::size_t>(count), -99);
    std::vector<int32_t> expectedCodes(static_cast<std::size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        float spectrum[SPEKTREL_SPECTRUM_BANDS];
        DensityResult result;
        // Going through a local array gives the export an aligned float pointer, whatever address
        // the layout gives the item.
        std::memcpy(spectrum, spectra.item(i), sizeof spectrum);
        std::memcpy(&result, expected.item(i), sizeof result);
        expectedCodes[static_cast<std::size_t>(i)] = _SpectrumToDensity(spectrum, &result, status);
        std::memcpy(expected.item(i), &result, sizeof result);
    }
    const SpektrelBatchStatus batchStatus = spektrel_batch_density(
        spectra.first<float>(), spectra.stride(), count, status, densities.first<DensityResult>(),
        densities.stride(), codes.data(), threads);
    if (batchStatus != SPEKTREL_BATCH_OK) return ::testing::AssertionFailure() << "status " << batchStatus;
    if (codes != expectedCodes) return ::testing::AssertionFailure() << "result codes differ";
    if (densities.bytes() != expected.bytes()) return ::testing::AssertionFailure() << "density bytes differ";
    return ::testing::AssertionSuccess();
}

TEST(DensityBatch, EveryStatusGivesTheExportsBits) {
    for (int32_t status : {0, 1, 2, 3, 4, 5, -1}) {
        for (const Layout& layout : kLayouts) {
            EXPECT_TRUE(DensityBatchMatchesExport(status, 301, layout, 1)) << "status " << status;
        }
    }
    for (int32_t threads : kThreadCounts) {
        EXPECT_TRUE(DensityBatchMatchesExport(DENSITY_STATUS_3, kManyItems, kLayouts[2], threads)) << threads;
    }
}

// Black and negative spectra in the random set give 207 with the marker.
TEST(DensityBatch, RandomSpectraIncludeChannelsWithoutValue) {
    StridedBuffer spectra = RandomSpectra(301, kLayouts[0], 31);
    std::vector<DensityResult> densities(301);
    std::vector<int32_t> codes(301);
    ASSERT_EQ(spektrel_batch_density(spectra.first<float>(), spectra.stride(), 301, 0, densities.data(),
                                     sizeof(DensityResult), codes.data(), 1),
              SPEKTREL_BATCH_OK);
    int withoutValue = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // The comparison adds 1 or 0, so an item counts when it has both the error code and the
        // marker in red.
        if (codes[i] == CALCOLOR_ERR_DENSITY) withoutValue += densities[i].red == SPEKTREL_NO_VALUE;
    }
    EXPECT_GT(withoutValue, 5);
}

}  // namespace
}  // namespace spektrel_batch_test
