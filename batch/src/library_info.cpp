// What a host asks the batch library about itself: its version, what a
// thread count of 0 means, and which copy of libspektrel it calls.
#include "item_runs.h"
#include "spektrel_batch.h"

extern "C" SPEKTREL_BATCH_API int32_t spektrel_batch_version(void) {
    return SPEKTREL_BATCH_VERSION_MAJOR * 100 + SPEKTREL_BATCH_VERSION_MINOR;
}

extern "C" SPEKTREL_BATCH_API int32_t spektrel_batch_hardware_threads(void) {
    return spektrel_batch::HardwareThreads();
}

extern "C" SPEKTREL_BATCH_API const void* spektrel_batch_linked_library(void) {
    // The address of an export as the dynamic loader resolved it for this
    // library: the same as the host's only if both use one loaded copy.
    return reinterpret_cast<const void*>(&_SpectrumToColor);
}
