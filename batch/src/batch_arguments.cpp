/*
 * Checks a batch call's own arguments before any record is touched. CheckArguments makes the cheap
 * tests first and leaves the address-space test to SpanFitsAddressSpace, which relies on the
 * earlier ones: by then the count and every stride in use are known not to be negative.
 */
#include "batch_arguments.h"

#include <limits>

namespace spektrel_batch {

bool SpanFitsAddressSpace(const void* base, int64_t count, int64_t stride, std::size_t recordSize) {
    if (count == 0) {
        return true;
    }
    // The largest byte offset a pointer may be moved by: it must fit both a
    // ptrdiff_t (pointer arithmetic) and the room left above the base address.
    const uint64_t offsetLimit = static_cast<uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());
    const uint64_t room = static_cast<uint64_t>(std::numeric_limits<uintptr_t>::max() -
                                                reinterpret_cast<uintptr_t>(base));
    const uint64_t limit = offsetLimit < room ? offsetLimit : room;
    const uint64_t record = static_cast<uint64_t>(recordSize);
    if (record > limit) {
        return false;
    }
    // The casts to unsigned are sound only for a count of at least 1 and a stride that is not
    // negative.
    const uint64_t steps = static_cast<uint64_t>(count - 1);
    const uint64_t step = static_cast<uint64_t>(stride);
    // Dividing avoids the overflow that steps * step could cause. With a limit of 1000, records of
    // 144 and count 5, the stride may be up to (1000 - 144) / 4 = 214; at 200 the last record ends
    // at byte 944.
    return steps == 0 || step <= (limit - record) / steps;
}

SpektrelBatchStatus CheckArguments(const StridedArray* arrays, int arrayCount, int64_t count,
                                   const int32_t* codes, int32_t threads) {
    if (codes == nullptr) {
        return SPEKTREL_BATCH_ERR_NULL_POINTER;
    }
    for (int index = 0; index < arrayCount; ++index) {
        if (arrays[index].base == nullptr) {
            return SPEKTREL_BATCH_ERR_NULL_POINTER;
        }
    }
    if (count < 0) {
        return SPEKTREL_BATCH_ERR_COUNT;
    }
    for (int index = 0; index < arrayCount; ++index) {
        if (!arrays[index].single && arrays[index].stride < static_cast<int64_t>(arrays[index].recordSize)) {
            return SPEKTREL_BATCH_ERR_STRIDE;
        }
    }
    if (threads < 0) {
        return SPEKTREL_BATCH_ERR_THREADS;
    }
    if (!SpanFitsAddressSpace(codes, count, static_cast<int64_t>(sizeof(int32_t)), sizeof(int32_t))) {
        return SPEKTREL_BATCH_ERR_COUNT;
    }
    for (int index = 0; index < arrayCount; ++index) {
        const StridedArray& array = arrays[index];
        // A single record counts as one item, so its span has no steps and its stride has no
        // effect.
        if (!SpanFitsAddressSpace(array.base, array.single ? 1 : count, array.stride, array.recordSize)) {
            return SPEKTREL_BATCH_ERR_COUNT;
        }
    }
    return SPEKTREL_BATCH_OK;
}

}  // namespace spektrel_batch
