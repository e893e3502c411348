// What a host asks the QC library about itself.
#include "spektrel_qc.h"

extern "C" SPEKTREL_QC_API int32_t spektrel_qc_version(void) {
    return 100;
}
