// Checks of a batch call's own arguments: the pointers, the count, the
// strides and the thread count, before anything is read or written.
#ifndef SPEKTREL_BATCH_ARGUMENTS_H
#define SPEKTREL_BATCH_ARGUMENTS_H

#include <cstddef>
#include <cstdint>

#include "spektrel_batch.h"

namespace spektrel_batch {

// One array of a call: where it starts, the step between records and the
// size of a record. A single record (one reference for every item) has
// `single` set and its stride is not looked at.
struct StridedArray {
    const void* base;
    int64_t stride;
    std::size_t recordSize;
    bool single;
};

// The status a call with these arrays gets before any item runs: OK, or in
// this order a null pointer, a negative count, a short stride, a negative
// thread count, or arrays of `count` records that overrun the address space.
SpektrelBatchStatus CheckArguments(const StridedArray* arrays, int arrayCount, int64_t count,
                                   const int32_t* codes, int32_t threads);

// True when count records of recordSize bytes, stride apart, from base, lie
// inside the address space without wrapping.
bool SpanFitsAddressSpace(const void* base, int64_t count, int64_t stride, std::size_t recordSize);

}  // namespace spektrel_batch

#endif
