// What a host asks the host layer about itself.
#include "spektrel_host.h"

extern "C" SPEKTREL_HOST_API int32_t spektrel_host_version(void) {
    return 100;
}
