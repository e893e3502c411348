/*
 * Checks that the batch calls taking double spectra behave like rounding the spectra to float
 * first and then making the float call. Random doubles are generated in a given layout and rounded
 * by an independent loop that also records the expected scan. A table of function pairs then runs
 * both variants on identical prefilled outputs and compares bytes, codes and scan fields. Two
 * further tests cover the scan when there is nothing finite to report, and refused arguments,
 * which must leave outputs and scan as they were.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "batch_inputs.h"
#include "spektrel_batch.h"

namespace spektrel_batch_test {
namespace {

// Random double spectra in a layout: the float test spectra made doubles,
// most nudged off the float grid, some exactly halfway between two floats
// (ties go to the even one), some beyond the float range (they become
// infinities) or below its smallest subnormal (they become zero).
StridedBuffer RandomDoubleSpectra(int64_t count, const Layout& layout, uint32_t seed) {
    const std::size_t record = sizeof(double) * SPEKTREL_SPECTRUM_BANDS;
    // The stride is the packed record plus the layout's padding, so consecutive spectra need not
    // touch in memory.
    StridedBuffer buffer(count, static_cast<int64_t>(record) + layout.inputPadding, record, layout.offset);
    std::mt19937 random(seed);
    float spectrum[SPEKTREL_SPECTRUM_BANDS];
    for (int64_t i = 0; i < count; ++i) {
        RandomSpectrum(random, spectrum);
        double values[SPEKTREL_SPECTRUM_BANDS];
        for (int band = 0; band < SPEKTREL_SPECTRUM_BANDS; ++band) {
            const double value = spectrum[band];
            // Computed on the float, so this is the adjacent float above; it is widened to double
            // afterwards.
            const double next = std::nextafter(spectrum[band], std::numeric_limits<float>::infinity());
            switch (random() % 8) {
                case 0: values[band] = value; break;
                // The midpoint of two neighbouring floats is exact in double. For 1.0 the
                // neighbour is about 1.00000012, and the midpoint 1.00000006 rounds back to 1.0,
                // whose last bit is even.
                case 1: values[band] = 0.5 * (value + next); break;
                // The factor runs from 1.0 to 1.000000999. Neighbouring floats differ by roughly
                // one part in ten million, so small draws round back to the same float and large
                // ones land several floats away.
                default: values[band] = value * (1.0 + 1e-9 * static_cast<double>(random() % 1000)); break;
            }
        }
        // Three of the 32 outcomes replace one band with an extreme. The largest float is about
        // 3.4e38 and the smallest subnormal about 1.4e-45, so 1e39 and -1e300 overflow and 1e-50
        // vanishes. The main test needs the overflowing ones to find non-finite items.
        switch (random() % 32) {
            case 0: values[random() % SPEKTREL_SPECTRUM_BANDS] = 1e39; break;
            case 1: values[random() % SPEKTREL_SPECTRUM_BANDS] = -1e300; break;
            case 2: values[random() % SPEKTREL_SPECTRUM_BANDS] = 1e-50; break;
            default: break;
        }
        std::memcpy(buffer.item(i), values, record);
    }
    return buffer;
}

// The same spectra rounded to float, packed, and what a host's own check
// of them finds: items with a NaN or an infinity, the largest finite value.
struct Rounded {
    std::vector<float> spectra;
    SpektrelBatchInputScan scan;
};

// Reads the doubles through their stride and writes floats without gaps: band b of item i goes to
// index i * SPEKTREL_SPECTRUM_BANDS + b, which is what the float calls expect with a packed
// stride.
Rounded RoundToFloat(StridedBuffer& doubles) {
    // The largest value starts at minus infinity, so that the first finite band replaces it even
    // when negative, and input without a finite band leaves it there.
    Rounded rounded{std::vector<float>(static_cast<std::size_t>(doubles.count()) * SPEKTREL_SPECTRUM_BANDS),
                    {0, -std::numeric_limits<float>::infinity(), 0}};
    for (int64_t i = 0; i < doubles.count(); ++i) {
        bool finite = true;
        for (int band = 0; band < SPEKTREL_SPECTRUM_BANDS; ++band) {
            double value;
            // Copied bytewise because the layout's offset and padding may leave the double
            // unaligned.
            std::memcpy(&value, doubles.item(i) + band * sizeof(double), sizeof value);
            const float single = static_cast<float>(value);
            rounded.spectra[static_cast<std::size_t>(i * SPEKTREL_SPECTRUM_BANDS + band)] = single;
            // The test looks at the rounded value, not the double: 1e39 is finite as a double but
            // counts as non-finite here.
            if (!std::isfinite(single)) {
                finite = false;
            } else if (single > rounded.scan.largestFinite) {
                rounded.scan.largestFinite = single;
            }
        }
        // Counts items, not bands: a spectrum with three infinities adds one.
        rounded.scan.nonFiniteItems += finite ? 0 : 1;
    }
    return rounded;
}

// One call of each pair: the float call on `spectra` (packed floats), or the
// double call on the caller's doubles, writing `outputs` and `codes`.
struct Pair {
    const char* name;
    // Bytes of one output item; it sizes the output arrays that both calls write to.
    std::size_t record;
    // Takes spectra, count, outputs, output stride, codes and threads. There is no input stride,
    // since the rounded spectra are packed.
    std::function<SpektrelBatchStatus(const float*, int64_t, void*, int64_t, int32_t*, int32_t)> single;
    // Same order as the float call, with the input stride added after the pointer and the scan at
    // the end.
    std::function<SpektrelBatchStatus(const double*, int64_t, int64_t, void*, int64_t, int32_t*, int32_t,
                                      SpektrelBatchInputScan*)> twice;
};

// Outputs travel as void pointers so that one function type fits several result types; each lambda
// casts back to its own. The fixed arguments, such as the colour space and illuminant, must be the
// same in both lambdas of a pair, or the comparison would be between different calculations.
std::vector<Pair> EveryPair() {
    constexpr int64_t kFloatStride = sizeof(float) * SPEKTREL_SPECTRUM_BANDS;
    return {
        {"colour", sizeof(SpektrelBatchColor),
         [](const float* s, int64_t n, void* out, int64_t stride, int32_t* codes, int32_t threads) {
             return spektrel_batch_spectrum_to_color(s, kFloatStride, n, COLOR_LAB, 1, 3,
                                                     static_cast<SpektrelBatchColor*>(out), stride, codes, threads);
         },
         [](const double* s, int64_t ss, int64_t n, void* out, int64_t stride, int32_t* codes, int32_t threads,
            SpektrelBatchInputScan* scan) {
             return spektrel_batch_spectrum_to_color_double(s, ss, n, COLOR_LAB, 1, 3,
                                                            static_cast<SpektrelBatchColor*>(out), stride, codes,
                                                            threads, scan);
         }},
        {"light source", sizeof(SpektrelBatchColor),
         [](const float* s, int64_t n, void* out, int64_t stride, int32_t* codes, int32_t threads) {
             // Same functions as the pair before, reached with other arguments.
             return spektrel_batch_spectrum_to_color(s, kFloatStride, n, COLOR_YXY, 0, 241,
                                                     static_cast<SpektrelBatchColor*>(out), stride, codes, threads);
         },
         [](const double* s, int64_t ss, int64_t n, void* out, int64_t stride, int32_t* codes, int32_t threads,
            SpektrelBatchInputScan* scan) {
             return spektrel_batch_spectrum_to_color_double(s, ss, n, COLOR_YXY, 0, 241,
                                                            static_cast<SpektrelBatchColor*>(out), stride, codes,
                                                            threads, scan);
         }},
        {"brightness", sizeof(float),
         [](const float* s, int64_t n, void* out, int64_t stride, int32_t* codes, int32_t threads) {
             return spektrel_batch_brightness(s, kFloatStride, n, static_cast<float*>(out), stride, codes, threads);
         },
         [](const double* s, int64_t ss, int64_t n, void* out, int64_t stride, int32_t* codes, int32_t threads,
            SpektrelBatchInputScan* scan) {
             return spektrel_batch_brightness_double(s, ss, n, static_cast<float*>(out), stride, codes, threads,
                                                     scan);
         }},
        {"whiteness", sizeof(SpektrelBatchWhitenessTint),
         [](const float* s, int64_t n, void* out, int64_t stride, int32_t* codes, int32_t threads) {
             return spektrel_batch_whiteness_tint(s, kFloatStride, n, 1, 3,
                                                  static_cast<SpektrelBatchWhitenessTint*>(out), stride, codes,
                                                  threads);
         },
         [](const double* s, int64_t ss, int64_t n, void* out, int64_t stride, int32_t* codes, int32_t threads,
            SpektrelBatchInputScan* scan) {
             return spektrel_batch_whiteness_tint_double(s, ss, n, 1, 3,
                                                         static_cast<SpektrelBatchWhitenessTint*>(out), stride,
                                                         codes, threads, scan);
         }},
        {"density", sizeof(DensityResult),
         [](const float* s, int64_t n, void* out, int64_t stride, int32_t* codes, int32_t threads) {
             return spektrel_batch_density(s, kFloatStride, n, 3, static_cast<DensityResult*>(out), stride, codes,
                                           threads);
         },
         [](const double* s, int64_t ss, int64_t n, void* out, int64_t stride, int32_t* codes, int32_t threads,
            SpektrelBatchInputScan* scan) {
             return spektrel_batch_density_double(s, ss, n, 3, static_cast<DensityResult*>(out), stride, codes,
                                                  threads, scan);
         }},
    };
}

// Every double call gives the float call's bits on the rounded spectra, in
// every layout and at every thread count, and reports what a host's own
// scan of them finds.
TEST(DoubleSpectra, GiveTheFloatCallsBitsAndTheHostsScan) {
    for (const Pair& pair : EveryPair()) {
        for (const Layout& layout : kLayouts) {
            for (int32_t threads : kThreadCounts) {
                // The single-thread run gets by with 301 items; the other thread counts use the
                // larger set so there is more work to divide.
                const int64_t count = threads == 1 ? 301 : kManyItems;
                // The seed depends on the thread count, so 2 threads use seed 25 and 3 threads
                // seed 26, and the runs do not all repeat one data set.
                StridedBuffer doubles = RandomDoubleSpectra(count, layout, 23u + static_cast<uint32_t>(threads));
                const Rounded rounded = RoundToFloat(doubles);
                StridedBuffer expected = OutputArray(count, pair.record, layout);
                StridedBuffer outputs = expected;
                std::vector<int32_t> expectedCodes(static_cast<std::size_t>(count));
                std::vector<int32_t> codes(static_cast<std::size_t>(count), -99);
                // The reference runs on one thread whatever the double call uses, so a result that
                // depended on how the items are divided would show as a difference.
                ASSERT_EQ(pair.single(rounded.spectra.data(), count, expected.first(), expected.stride(),
                                      expectedCodes.data(), 1), SPEKTREL_BATCH_OK);
                // Starts with values the expected scan cannot have in its two counters, so a field
                // left unwritten fails the checks below.
                SpektrelBatchInputScan scan = {-1, 0.0f, -1};
                ASSERT_EQ(pair.twice(doubles.first<double>(), doubles.stride(), count, outputs.first(),
                                     outputs.stride(), codes.data(), threads, &scan), SPEKTREL_BATCH_OK);
                const std::string where = std::string(pair.name) + ", padding " +
                                          std::to_string(layout.inputPadding) + ", threads " +
                                          std::to_string(threads);
                EXPECT_EQ(codes, expectedCodes) << where;
                EXPECT_TRUE(outputs.bytes() == expected.bytes()) << where;
                EXPECT_EQ(scan.nonFiniteItems, rounded.scan.nonFiniteItems) << where;
                // Without this the equality above could hold by comparing zero with zero, and the
                // handling of infinities would go untested.
                EXPECT_GT(scan.nonFiniteItems, 0) << where;
                EXPECT_EQ(scan.largestFinite, rounded.scan.largestFinite) << where;
                EXPECT_EQ(scan.reserved, 0) << where;
            }
        }
    }
}

// With no items or no finite band, the call still succeeds and must overwrite the scan, giving
// minus infinity as the largest value.
TEST(DoubleSpectra, ScanOfNoItemsAndOfNoFiniteValue) {
    SpektrelBatchColor color;
    int32_t code = -99;
    SpektrelBatchInputScan scan = {-1, 0.0f, -1};
    // The zeros matter for the first call: if it read this spectrum in spite of the count of 0,
    // the largest finite value would come out as 0 instead of minus infinity.
    double spectrum[SPEKTREL_SPECTRUM_BANDS] = {};
    // The input stride of 288 is 36 bands of 8 bytes, and 12 is the output stride.
    ASSERT_EQ(spektrel_batch_spectrum_to_color_double(spectrum, 288, 0, COLOR_LAB, 1, 3, &color, 12, &code, 1,
                                                      &scan), SPEKTREL_BATCH_OK);
    EXPECT_EQ(scan.nonFiniteItems, 0);
    EXPECT_EQ(scan.largestFinite, -std::numeric_limits<float>::infinity());
    // With no items there is no code to write, so the start value survives.
    EXPECT_EQ(code, -99);
    // A whole spectrum of NaN must count as one item.
    for (double& band : spectrum) band = std::numeric_limits<double>::quiet_NaN();
    ASSERT_EQ(spektrel_batch_spectrum_to_color_double(spectrum, 288, 1, COLOR_LAB, 1, 3, &color, 12, &code, 1,
                                                      &scan), SPEKTREL_BATCH_OK);
    EXPECT_EQ(scan.nonFiniteItems, 1);
    EXPECT_EQ(scan.largestFinite, -std::numeric_limits<float>::infinity());
    // No scan wanted: the same call without one.
    EXPECT_EQ(spektrel_batch_spectrum_to_color_double(spectrum, 288, 1, COLOR_LAB, 1, 3, &color, 12, &code, 1,
                                                      nullptr), SPEKTREL_BATCH_OK);
}

TEST(DoubleSpectra, AStrideOfFloatSpectraIsTooShort) {
    double spectra[2][SPEKTREL_SPECTRUM_BANDS] = {};
    float brightness[2] = {7.0f, 7.0f};
    int32_t codes[2] = {-99, -99};
    SpektrelBatchInputScan scan = {-1, 5.0f, -1};
    // 144 is 36 bands of 4 bytes, the stride of packed floats; 287 is one byte short of a double
    // spectrum; -288 has the right size but runs backwards. Each must be refused before anything
    // is written.
    for (int64_t stride : {int64_t{144}, int64_t{287}, int64_t{-288}}) {
        EXPECT_EQ(spektrel_batch_brightness_double(&spectra[0][0], stride, 2, brightness, 4, codes, 1, &scan),
                  SPEKTREL_BATCH_ERR_STRIDE) << stride;
    }
    // The stride of 288 is long enough for doubles, so the null pointers are what this call has to
    // report.
    EXPECT_EQ(spektrel_batch_density_double(nullptr, 288, 2, 0, nullptr, 16, codes, 1, &scan),
              SPEKTREL_BATCH_ERR_NULL_POINTER);
    // Nothing written, the scan included.
    EXPECT_EQ(brightness[0], 7.0f);
    EXPECT_EQ(codes[0], -99);
    // One scan went through the three stride refusals and the null pointer refusal, so its start
    // values show that none of the four touched it.
    EXPECT_EQ(scan.nonFiniteItems, -1);
    EXPECT_EQ(scan.largestFinite, 5.0f);
}

}  // namespace
}  // namespace spektrel_batch_test
