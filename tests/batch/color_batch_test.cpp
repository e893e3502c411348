/*
 * Holds the batch colour conversion to the exact bits of one _SpectrumToColor call per spectrum.
 * ColorBatchMatchesExport builds the inputs from a seed, works out the expected bytes and codes
 * with single calls, runs the batch once and compares. The tests around it vary the selectors and
 * layouts on one thread, then the thread count on many items, then the user illuminant. That
 * illuminant is registered in the library itself, so both sides of a comparison depend on the same
 * state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "batch_inputs.h"
#include "spektrel_batch.h"

namespace spektrel_batch_test {
namespace {

// The fields stand in the order of the first three of ColorRequest, which is filled from them
// position by position.
struct ColorSelectors {
    int32_t colorSpace;
    int32_t observer;
    int32_t illuminant;
};

// Every selector the export knows, and some it refuses: all colour spaces
// (5 and out of range included), both observers (and a non-zero other than
// 1), every illuminant id of both paths, ids without tables, ids out of range.
std::vector<ColorSelectors> EveryColorRequest() {
    // 9 spaces, 3 observers and 23 illuminants make 621 requests.
    std::vector<ColorSelectors> requests;
    for (int32_t space : {0, 1, 2, 3, 4, 5, 6, 7, -1}) {
        for (int32_t observer : {0, 1, 5}) {
            for (int32_t illuminant : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 23, 160, 161,
                                       240, 241, 255, -1, 99}) {
                requests.push_back({space, observer, illuminant});
            }
        }
    }
    return requests;
}

// The batch's output and codes against one export call per item on a
// request that starts with the bytes the output held: every byte of the
// output array, padding included, must agree.
::testing::AssertionResult ColorBatchMatchesExport(const ColorSelectors& request, int64_t count,
                                                   const Layout& layout, int32_t threads, uint32_t seed) {
    StridedBuffer spectra = RandomSpectra(count, layout, seed);
    StridedBuffer colors = OutputArray(count, sizeof(SpektrelBatchColor), layout);
    // Copied before either side writes, so both start from the same fill pattern and bytes that a
    // failed item leaves alone still agree.
    StridedBuffer expected = colors;
    std::vector<int32_t> codes(static_cast<std::size_t>(count), -99);
    std::vector<int32_t> expectedCodes(static_cast<std::size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        // The spectrum goes through a local array because a layout may put the record at an odd
        // address.
        float spectrum[SPEKTREL_SPECTRUM_BANDS];
        std::memcpy(spectrum, spectra.item(i), sizeof spectrum);
        ColorRequest single = {request.colorSpace, request.observer, request.illuminant, 0, 0, 0};
        // The three values lie at bytes 0, 4 and 8 of an output record. They are loaded before the
        // call and stored after it, so a value the export does not set returns unchanged.
        std::memcpy(&single.value1, expected.item(i), 4);
        std::memcpy(&single.value2, expected.item(i) + 4, 4);
        std::memcpy(&single.value3, expected.item(i) + 8, 4);
        expectedCodes[static_cast<std::size_t>(i)] = _SpectrumToColor(spectrum, &single);
        std::memcpy(expected.item(i), &single.value1, 4);
        std::memcpy(expected.item(i) + 4, &single.value2, 4);
        std::memcpy(expected.item(i) + 8, &single.value3, 4);
    }
    const SpektrelBatchStatus status = spektrel_batch_spectrum_to_color(
        spectra.first<float>(), spectra.stride(), count, request.colorSpace, request.observer,
        request.illuminant, colors.first<SpektrelBatchColor>(), colors.stride(), codes.data(), threads);
    if (status != SPEKTREL_BATCH_OK) return ::testing::AssertionFailure() << "status " << status;
    if (codes != expectedCodes) return ::testing::AssertionFailure() << "result codes differ";
    // Comparing bytes instead of floats lets a NaN match when its bits agree and tells -0 from 0,
    // which == on floats would not do.
    if (colors.bytes() != expected.bytes()) return ::testing::AssertionFailure() << "colour bytes differ";
    return ::testing::AssertionSuccess();
}

TEST(ColorBatch, EveryRequestGivesTheExportsBitsInEveryLayout) {
    int requestsWithValues = 0;
    for (const ColorSelectors& request : EveryColorRequest()) {
        for (const Layout& layout : kLayouts) {
            EXPECT_TRUE(ColorBatchMatchesExport(request, 97, layout, 1, 17))
                << "space " << request.colorSpace << " observer " << request.observer
                << " illuminant " << request.illuminant << " padding " << layout.inputPadding;
        }
        float white[SPEKTREL_SPECTRUM_BANDS];
        for (float& band : white) band = 0.9f;
        ColorRequest probe = {request.colorSpace, request.observer, request.illuminant, 0, 0, 0};
        // Adds 1 when the export accepts the selectors for a flat 0.9 spectrum. Without this count
        // the test would also pass if every request were refused, since equal refusals match too.
        requestsWithValues += _SpectrumToColor(white, &probe) == RESULT_OK;
    }
    // The table reaches both paths' computations, not only their refusals.
    EXPECT_GT(requestsWithValues, 200);
}

// 8229 items are enough to split among threads, and the odd layout gives strides of 145 bytes for
// spectra and 15 for colours, so records of neighbouring threads lie close together at unaligned
// addresses.
TEST(ColorBatch, ThreadCountChangesNoBit) {
    const ColorSelectors requests[] = {
        {COLOR_LAB, OBSERVER_10_DEGREE, SPEKTREL_ILLUMINANT_D65},
        {COLOR_HUNTER_LAB, OBSERVER_2_DEGREE, SPEKTREL_ILLUMINANT_F12},  // blacks fail with 208
        {COLOR_CCT, OBSERVER_2_DEGREE, SPEKTREL_ILLUMINANT_LIGHT_SOURCE},  // no-value markers
        {COLOR_LAB, OBSERVER_2_DEGREE, SPEKTREL_ILLUMINANT_A_UV_CUT_RECORD},  // every item 201
    };
    for (const ColorSelectors& request : requests) {
        for (int32_t threads : kThreadCounts) {
            EXPECT_TRUE(ColorBatchMatchesExport(request, kManyItems, kLayouts[2], threads, 5))
                << "space " << request.colorSpace << " illuminant " << request.illuminant
                << " threads " << threads;
        }
    }
}

TEST(ColorBatch, UserIlluminantBeforeAndAfterRegistration) {
    const ColorSelectors request = {COLOR_LAB, OBSERVER_10_DEGREE, SPEKTREL_ILLUMINANT_USER};
    // Must run ahead of the registration below. Whatever code the export gives in this state, the
    // batch has to give the same.
    EXPECT_TRUE(ColorBatchMatchesExport(request, kManyItems, kLayouts[0], 0, 3));
    IlluminantSpd user;
    user.id = SPEKTREL_ILLUMINANT_USER;
    // A rising ramp, 50 at the first sample and 0.5 more at each next one.
    for (int k = 0; k < SPEKTREL_ILLUMINANT_SAMPLES; ++k) user.power[k] = 50.0f + 0.5f * static_cast<float>(k);
    ASSERT_EQ(_RegUserIlluminant(&user), RESULT_OK);
    // The table was registered from this thread, and worker threads must see it as well, hence the
    // runs with 8 threads and with 0.
    for (int32_t threads : {1, 8, 0}) {
        EXPECT_TRUE(ColorBatchMatchesExport(request, kManyItems, kLayouts[1], threads, 4)) << threads;
    }
}

}  // namespace
}  // namespace spektrel_batch_test
