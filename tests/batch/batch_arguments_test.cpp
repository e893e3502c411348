/*
 * Checks that the batch functions refuse a faulty argument with the status meant for it, accept a
 * count of 0, and leave the output and the codes as they were in both cases. A valid Call is built
 * for each function from its packed record sizes, at most one Fault spoils it, and Invoke casts
 * the untyped pointers to the types the chosen function takes. Both output arrays hold marker
 * values before the call and are compared after it. The last test checks the version, thread count
 * and linked library that the batch library reports.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "batch_inputs.h"
#include "spektrel_batch.h"

namespace spektrel_batch_test {
namespace {

// The arguments every batch call shares; `second` is the references of the
// pairwise colour difference or the one reference, unused by the others.
struct Call {
    // Untyped because the element type depends on the function: floats of a spectrum for colour,
    // brightness, whiteness and density, LabColor records for the two colour differences.
    const void* input;
    // Strides count bytes from the start of one item to the start of the next; a stride below the
    // record size is refused.
    int64_t inputStride;
    const void* second;
    int64_t secondStride;
    int64_t count;
    void* output;
    int64_t outputStride;
    int32_t* codes;
    // 0 is accepted, as the test without items shows, while -1 is refused.
    int32_t threads;
};

// Selects the branch in Invoke. A new function needs a value here, a case there and a row in
// kFunctions, or the loops below pass over it.
enum Function { kColor, kDeltaE, kDeltaEToReference, kBrightness, kWhiteness, kDensity };

struct FunctionShape {
    Function function;
    const char* name;
    // Packed record sizes in bytes. They double as the strides of a valid call, so a fault that
    // takes one byte off gives the largest stride that is still too small.
    std::size_t inputRecord;
    std::size_t outputRecord;
};

// A spectrum is written out as 144 bytes, 36 floats of 4 bytes, where the other sizes come from
// sizeof; a change in the number of bands has to be carried over here by hand.
const FunctionShape kFunctions[] = {
    {kColor, "spectrum_to_color", 144, sizeof(SpektrelBatchColor)},
    {kDeltaE, "delta_e", sizeof(LabColor), sizeof(DeltaEResult)},
    {kDeltaEToReference, "delta_e_to_reference", sizeof(LabColor), sizeof(DeltaEResult)},
    {kBrightness, "brightness", 144, sizeof(float)},
    {kWhiteness, "whiteness_tint", 144, sizeof(SpektrelBatchWhitenessTint)},
    {kDensity, "density", 144, sizeof(DensityResult)},
};

// Supplies fixed valid values for the arguments that Call does not carry (colour space, observer,
// illuminant, formula, factors), so that a refusal can come only from a field of the call.
SpektrelBatchStatus Invoke(Function function, const Call& call) {
    const DeltaEFactors factors = {1.0f, 1.0f, 1.0f};
    switch (function) {
        case kColor:
            return spektrel_batch_spectrum_to_color(static_cast<const float*>(call.input), call.inputStride,
                                                    call.count, COLOR_LAB, 1, 3,
                                                    static_cast<SpektrelBatchColor*>(call.output),
                                                    call.outputStride, call.codes, call.threads);
        case kDeltaE:
            return spektrel_batch_delta_e(static_cast<const LabColor*>(call.input), call.inputStride,
                                          static_cast<const LabColor*>(call.second), call.secondStride,
                                          call.count, DELTA_E_CIEDE2000, &factors,
                                          static_cast<DeltaEResult*>(call.output), call.outputStride,
                                          call.codes, call.threads);
        // With a single reference there is no distance between references, so secondStride is not
        // passed on.
        case kDeltaEToReference:
            return spektrel_batch_delta_e_to_reference(static_cast<const LabColor*>(call.input), call.inputStride,
                                                       static_cast<const LabColor*>(call.second), call.count,
                                                       DELTA_E_CIEDE2000, &factors,
                                                       static_cast<DeltaEResult*>(call.output),
                                                       call.outputStride, call.codes, call.threads);
        case kBrightness:
            return spektrel_batch_brightness(static_cast<const float*>(call.input), call.inputStride, call.count,
                                             static_cast<float*>(call.output), call.outputStride, call.codes,
                                             call.threads);
        case kWhiteness:
            return spektrel_batch_whiteness_tint(static_cast<const float*>(call.input), call.inputStride,
                                                 call.count, 1, 3,
                                                 static_cast<SpektrelBatchWhitenessTint*>(call.output),
                                                 call.outputStride, call.codes, call.threads);
        case kDensity:
            return spektrel_batch_density(static_cast<const float*>(call.input), call.inputStride, call.count, 0,
                                          static_cast<DensityResult*>(call.output), call.outputStride,
                                          call.codes, call.threads);
    }
    // Reached only by a value outside the enumeration. The refusal codes are negative, so 1 cannot
    // pass for one of them.
    return 1;
}

// One bad argument each; every other argument is valid for 40 items.
struct Fault {
    const char* what;
    // A plain function pointer; the lambdas in the table convert to it because they capture
    // nothing.
    void (*apply)(Call&);
    SpektrelBatchStatus expected;
    bool needsSecondArray;  // the fault is in the references: pairwise or one reference only
};

// Some rows check more than a plain refusal. Null input with count 0 shows that an empty batch
// does not skip the pointer check. INT64_MIN has no positive counterpart, so arithmetic that
// negates it would overflow. The huge stride is about 1.15e18 and passes as a stride, but the 39
// steps to the last of 40 items come to about 4.5e19, beyond the int64_t limit of about 9.2e18, so
// a count error is expected.
const Fault kFaults[] = {
    {"null input", [](Call& c) { c.input = nullptr; }, SPEKTREL_BATCH_ERR_NULL_POINTER, false},
    {"null references", [](Call& c) { c.second = nullptr; }, SPEKTREL_BATCH_ERR_NULL_POINTER, true},
    {"null output", [](Call& c) { c.output = nullptr; }, SPEKTREL_BATCH_ERR_NULL_POINTER, false},
    {"null codes", [](Call& c) { c.codes = nullptr; }, SPEKTREL_BATCH_ERR_NULL_POINTER, false},
    {"null input with count 0", [](Call& c) { c.input = nullptr; c.count = 0; }, SPEKTREL_BATCH_ERR_NULL_POINTER, false},
    {"count -1", [](Call& c) { c.count = -1; }, SPEKTREL_BATCH_ERR_COUNT, false},
    {"count INT64_MIN", [](Call& c) { c.count = std::numeric_limits<int64_t>::min(); }, SPEKTREL_BATCH_ERR_COUNT, false},
    {"count beyond the address space", [](Call& c) { c.count = std::numeric_limits<int64_t>::max(); },
     SPEKTREL_BATCH_ERR_COUNT, false},
    {"input stride one byte short", [](Call& c) { c.inputStride -= 1; }, SPEKTREL_BATCH_ERR_STRIDE, false},
    {"input stride 0", [](Call& c) { c.inputStride = 0; }, SPEKTREL_BATCH_ERR_STRIDE, false},
    {"input stride negative", [](Call& c) { c.inputStride = -c.inputStride; }, SPEKTREL_BATCH_ERR_STRIDE, false},
    {"output stride one byte short", [](Call& c) { c.outputStride -= 1; }, SPEKTREL_BATCH_ERR_STRIDE, false},
    {"output stride negative", [](Call& c) { c.outputStride = std::numeric_limits<int64_t>::min(); },
     SPEKTREL_BATCH_ERR_STRIDE, false},
    {"threads -1", [](Call& c) { c.threads = -1; }, SPEKTREL_BATCH_ERR_THREADS, false},
    {"huge stride", [](Call& c) { c.inputStride = std::numeric_limits<int64_t>::max() / 8; },
     SPEKTREL_BATCH_ERR_COUNT, false},
};

TEST(BatchArguments, EveryFaultGivesItsOwnCodeAndWritesNothing) {
    constexpr int64_t kCount = 40;
    for (const FunctionShape& shape : kFunctions) {
        for (const Fault& fault : kFaults) {
            // The other four functions are never handed `second`, so a null there is no fault for
            // them and the expected refusal would not come.
            if (fault.needsSecondArray && shape.function != kDeltaE && shape.function != kDeltaEToReference) continue;
            // Spectra serve the colour differences too: 40 of them cover more bytes than 40 packed
            // LabColor records.
            StridedBuffer input = RandomSpectra(kCount, kLayouts[0], 1);
            StridedBuffer second = RandomLab(kCount, kLayouts[0], 2);
            StridedBuffer output = OutputArray(kCount, shape.outputRecord, kLayouts[0]);
            // The copy takes in the 8 spare bytes behind the last record, so a write just past the
            // end shows as well.
            const std::vector<unsigned char> outputBefore = output.bytes();
            std::vector<int32_t> codes(kCount, -99);
            Call call = {input.first(), static_cast<int64_t>(shape.inputRecord), second.first(),
                         static_cast<int64_t>(sizeof(LabColor)), kCount, output.first(),
                         static_cast<int64_t>(shape.outputRecord), codes.data(), 2};
            fault.apply(call);
            EXPECT_EQ(Invoke(shape.function, call), fault.expected) << shape.name << ": " << fault.what;
            EXPECT_EQ(output.bytes(), outputBefore) << shape.name << ": " << fault.what;
            EXPECT_EQ(codes, std::vector<int32_t>(kCount, -99)) << shape.name << ": " << fault.what;
        }
    }
}

// The batch's own codes are negative, so that none reads as a result code.
TEST(BatchArguments, OwnCodesAreDistinctFromResultCodes) {
    for (SpektrelBatchStatus code : {SPEKTREL_BATCH_ERR_NULL_POINTER, SPEKTREL_BATCH_ERR_COUNT,
                                     SPEKTREL_BATCH_ERR_STRIDE, SPEKTREL_BATCH_ERR_THREADS}) {
        EXPECT_LT(code, 0);
    }
}

// Each pointer has one real item behind it, because a null pointer is refused even with count 0.
TEST(BatchArguments, NoItemsIsSuccessAndTouchesNothing) {
    for (const FunctionShape& shape : kFunctions) {
        StridedBuffer input = RandomSpectra(1, kLayouts[0], 1);
        StridedBuffer second = RandomLab(1, kLayouts[0], 2);
        StridedBuffer output = OutputArray(1, shape.outputRecord, kLayouts[0]);
        const std::vector<unsigned char> outputBefore = output.bytes();
        int32_t code = -99;
        const Call call = {input.first(), static_cast<int64_t>(shape.inputRecord), second.first(),
                           static_cast<int64_t>(sizeof(LabColor)), 0, output.first(),
                           static_cast<int64_t>(shape.outputRecord), &code, 0};
        EXPECT_EQ(Invoke(shape.function, call), SPEKTREL_BATCH_OK) << shape.name;
        EXPECT_EQ(output.bytes(), outputBefore) << shape.name;
        EXPECT_EQ(code, -99) << shape.name;
    }
}

TEST(BatchLibrary, ReportsItsVersionThreadsAndTheLibraryItCalls) {
    // The version is major * 100 + minor. The major must match the header exactly, but the library
    // may have a later minor: against a header at 1.2, 105 would pass while 101 and 201 would
    // fail.
    EXPECT_EQ(spektrel_batch_version() / 100, SPEKTREL_BATCH_VERSION_MAJOR);
    EXPECT_GE(spektrel_batch_version() % 100, SPEKTREL_BATCH_VERSION_MINOR);
    EXPECT_GE(spektrel_batch_hardware_threads(), 1);
    // This program and the batch library resolve the export to one copy.
    EXPECT_EQ(spektrel_batch_linked_library(), reinterpret_cast<const void*>(&_SpectrumToColor));
}

}  // namespace
}  // namespace spektrel_batch_test
