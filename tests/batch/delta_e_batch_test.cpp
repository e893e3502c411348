/*
 * Holds both batch colour differences, pairwise and against one reference, to the exact bytes of
 * one _CalcDeltaE call per sample. DeltaEBatchMatchesExport picks the batch function by whether a
 * single reference is given, and computes the expected records and codes itself before the batch
 * runs. The tests go through formulas, factor sets and layouts on one thread, then through thread
 * counts on many items. The last one calls the batch directly, with factors and reference placed
 * inside a byte array.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "batch_inputs.h"
#include "spektrel_batch.h"

namespace spektrel_batch_test {
namespace {

// Every formula (and two out of range) with the factors a host may give:
// none (204 for formulas 1 to 3, components still written), the defaults,
// CMC(2:1), and zeros that divide by 0.
const int32_t kFormulas[] = {0, 1, 2, 3, 4, 5, -1};
// The thread count test takes entry 0 for CIEDE2000, so a new order here changes what that test
// checks.
const DeltaEFactors kFactorSets[] = {{1.0f, 1.0f, 1.0f}, {2.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};

// Pairwise when `oneReference` is null, else every sample against it; the
// result array is compared byte for byte with one export call per pair on
// a record that starts as the output did.
::testing::AssertionResult DeltaEBatchMatchesExport(int32_t formula, const DeltaEFactors* factors,
                                                    const LabColor* oneReference, int64_t count,
                                                    const Layout& layout, int32_t threads) {
    // The seeds must differ: with the same seed each sample would equal its reference, and the
    // pairwise run would see only pairs without a difference.
    StridedBuffer samples = RandomLab(count, layout, 11);
    StridedBuffer references = RandomLab(count, layout, 12);
    StridedBuffer results = OutputArray(count, sizeof(DeltaEResult), layout);
    // Taken while `results` still holds its fill pattern, so that both sides start from equal
    // bytes.
    StridedBuffer expected = results;
    std::vector<int32_t> codes(static_cast<std::size_t>(count), -99);
    std::vector<int32_t> expectedCodes(static_cast<std::size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        LabColor sample;
        LabColor reference;
        DeltaEResult result;
        std::memcpy(&sample, samples.item(i), sizeof sample);
        // The cast gives both branches a common type, since one is a LabColor pointer and the
        // other a byte pointer. With a single reference, the random ones are built but not read.
        std::memcpy(&reference, oneReference ? static_cast<const void*>(oneReference) : references.item(i),
                    sizeof reference);
        // The record is loaded with the old output first, so that fields the export leaves unset
        // go back as they were and compare equal.
        std::memcpy(&result, expected.item(i), sizeof result);
        expectedCodes[static_cast<std::size_t>(i)] = _CalcDeltaE(&result, &sample, &reference, formula, factors);
        std::memcpy(expected.item(i), &result, sizeof result);
    }
    const SpektrelBatchStatus status =
        oneReference == nullptr
            ? spektrel_batch_delta_e(samples.first<LabColor>(), samples.stride(),
                                     references.first<LabColor>(), references.stride(), count, formula,
                                     factors, results.first<DeltaEResult>(), results.stride(),
                                     codes.data(), threads)
            : spektrel_batch_delta_e_to_reference(samples.first<LabColor>(), samples.stride(), oneReference,
                                                  count, formula, factors, results.first<DeltaEResult>(),
                                                  results.stride(), codes.data(), threads);
    // A refused batch is reported by its status; otherwise the untouched -99 codes would show up
    // as a misleading difference in result codes.
    if (status != SPEKTREL_BATCH_OK) return ::testing::AssertionFailure() << "status " << status;
    if (codes != expectedCodes) return ::testing::AssertionFailure() << "result codes differ";
    // Equality of bytes also covers the padding between records, and NaN results with the same
    // bits count as equal.
    if (results.bytes() != expected.bytes()) return ::testing::AssertionFailure() << "result bytes differ";
    return ::testing::AssertionSuccess();
}

TEST(DeltaEBatch, EveryFormulaAndFactorSetGivesTheExportsBits) {
    // A strongly coloured blue, a black with zero chroma, and a colour with NaN lightness, each
    // used as the one reference for all 301 samples.
    const LabColor references[] = {{50.0f, 0.0f, -82.7485f}, {0.0f, 0.0f, 0.0f},
                                   {std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f}};
    for (int32_t formula : kFormulas) {
        // The null pointer stands for a host that gives no factors. With the three sets this makes
        // 4 choices, and 7 formulas, 3 layouts and 4 kinds of reference bring the test to 336
        // comparisons.
        std::vector<const DeltaEFactors*> factorSets = {nullptr};
        for (const DeltaEFactors& factors : kFactorSets) factorSets.push_back(&factors);
        for (const DeltaEFactors* factors : factorSets) {
            for (const Layout& layout : kLayouts) {
                EXPECT_TRUE(DeltaEBatchMatchesExport(formula, factors, nullptr, 301, layout, 1))
                    << "pairwise, formula " << formula << " padding " << layout.inputPadding;
                for (const LabColor& reference : references) {
                    EXPECT_TRUE(DeltaEBatchMatchesExport(formula, factors, &reference, 301, layout, 1))
                        << "one reference, formula " << formula << " padding " << layout.inputPadding;
                }
            }
        }
    }
}

TEST(DeltaEBatch, ThreadCountChangesNoBit) {
    const DeltaEFactors cmc = {2.0f, 1.0f, 1.0f};
    const LabColor reference = {60.0f, -20.0f, 30.0f};
    for (int32_t threads : kThreadCounts) {
        // The pairwise run uses the layout with odd strides and the run against one reference the
        // padded one, so threads are tried on unaligned and on aligned records.
        EXPECT_TRUE(DeltaEBatchMatchesExport(DELTA_E_CIEDE2000, &kFactorSets[0], nullptr, kManyItems,
                                             kLayouts[2], threads)) << threads;
        EXPECT_TRUE(DeltaEBatchMatchesExport(DELTA_E_CMC, &cmc, &reference, kManyItems, kLayouts[1], threads))
            << threads;
    }
}

// The factors and the one reference are read, never written, and may sit at
// any address: a copy in the caller's unaligned memory gives the same bits.
TEST(DeltaEBatch, UnalignedFactorsAndReferenceAreReadAsTheyStand) {
    // The leading byte moves the factors to offset 1, and the reference follows directly behind
    // them.
    unsigned char storage[1 + sizeof(DeltaEFactors) + sizeof(LabColor)];
    const DeltaEFactors factors = {1.5f, 1.0f, 2.0f};
    const LabColor reference = {40.0f, 10.0f, -5.0f};
    std::memcpy(storage + 1, &factors, sizeof factors);
    std::memcpy(storage + 1 + sizeof factors, &reference, sizeof reference);
    const LabColor sample = {42.0f, 12.0f, -7.0f};
    // Zeroed like `direct` below, so the comparison of whole records also holds for fields that
    // neither call writes.
    DeltaEResult viaBatch[2] = {};
    int32_t codes[2] = {-99, -99};
    // The count is 1 although both output arrays have room for 2, so the second code shows whether
    // the batch writes beyond its count.
    ASSERT_EQ(spektrel_batch_delta_e_to_reference(&sample, sizeof(LabColor),
                                                  reinterpret_cast<const LabColor*>(storage + 1 + sizeof factors),
                                                  1, DELTA_E_CIE94,
                                                  reinterpret_cast<const DeltaEFactors*>(storage + 1),
                                                  viaBatch, sizeof(DeltaEResult), codes, 1),
              SPEKTREL_BATCH_OK);
    DeltaEResult direct = {};
    ASSERT_EQ(_CalcDeltaE(&direct, &sample, &reference, DELTA_E_CIE94, &factors), RESULT_OK);
    EXPECT_EQ(codes[0], RESULT_OK);
    // Still the marker from before the call: nothing was written for an item that was not asked
    // for.
    EXPECT_EQ(codes[1], -99);
    EXPECT_EQ(std::memcmp(&viaBatch[0], &direct, sizeof direct), 0);
}

}  // namespace
}  // namespace spektrel_batch_test
