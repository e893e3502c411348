// Reading and writing the records of a strided array: item i lies at
// base + i * stride and need not be aligned, so records are moved with
// memcpy unless they are aligned and can be handed to the export in place.
#ifndef SPEKTREL_BATCH_STRIDED_RECORDS_H
#define SPEKTREL_BATCH_STRIDED_RECORDS_H

#include <cstdint>
#include <cstring>

namespace spektrel_batch {

// The byte address of item `index` of an array.
inline const unsigned char* ItemAt(const void* base, int64_t index, int64_t stride) {
    return static_cast<const unsigned char*>(base) + index * stride;
}

inline unsigned char* ItemAt(void* base, int64_t index, int64_t stride) {
    return static_cast<unsigned char*>(base) + index * stride;
}

// Item `index` as a pointer to its record: the caller's own memory when it is
// aligned for Record, else a copy in `scratch`. The exports copy their
// inputs before use, so either gives the same bits.
template <class Record>
const Record* InputAt(const void* base, int64_t index, int64_t stride, Record* scratch) {
    const unsigned char* item = ItemAt(base, index, stride);
    if (reinterpret_cast<uintptr_t>(item) % alignof(Record) == 0) {
        return reinterpret_cast<const Record*>(item);
    }
    std::memcpy(scratch, item, sizeof(Record));
    return scratch;
}

}  // namespace spektrel_batch

#endif
