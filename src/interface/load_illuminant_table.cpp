/*
 * Loads the illuminant registry for the host and returns RESULT_OK in every case.
 */
#include "colorimetry/illuminant_registry.h"
#include "spektrel.h"

extern "C" SPEKTREL_API ResultCode _LoadIlluminantTable(void) {
    spektrel::LoadIlluminantRegistry();
    return RESULT_OK;
}
