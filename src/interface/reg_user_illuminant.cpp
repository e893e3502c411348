#include "builtin_tables.h"
#include "colorimetry/user_illuminant.h"
#include "spektrel.h"

// Installs the host's illuminant as illuminant 14: its distribution goes into
// the illuminant table, where the virtual radiance factor finds it, and its
// weighting tables are built for the colour computations.
extern "C" SPEKTREL_API ResultCode _RegUserIlluminant(const IlluminantSpd* illuminant) {
    if (illuminant == nullptr) return CALCOLOR_ERR_ARGUMENT;
    if (illuminant->id != SPEKTREL_ILLUMINANT_USER) return CALCOLOR_ERR_UNSUPPORTED;

    // The distribution is installed before the tables are built and stays
    // even if the build fails; the record keeps its own id.
    IlluminantSpd& userRecord = spektrel::illuminantTable[SPEKTREL_ILLUMINANT_USER];
    for (int k = 0; k < spektrel::kIlluminantSampleCount; ++k) {
        userRecord.power[k] = illuminant->power[k];
    }
    // The tables are built from the library's own copy, not the caller's.
    if (!spektrel::BuildUserWeightTables(&userRecord)) return CALCOLOR_ERR_CALCULATION;
    return RESULT_OK;
}
