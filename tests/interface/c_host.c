/* A host written in C99: loads the shared library by path, looks every
 * export up by its exact name, and runs one colour and one colour-difference
 * call through the looked-up addresses. */
#include <dlfcn.h>
#include <math.h>
#include <stdio.h>

#include "spektrel.h"

/* These types repeat the header's prototypes by hand. dlsym returns an untyped address, so the
   compiler cannot notice if a signature here stops matching its export. */
typedef ResultCode (*LoadFunction)(void);
typedef ResultCode (*ColorFunction)(const float*, ColorRequest*);
typedef ResultCode (*DeltaEFunction)(DeltaEResult*, const LabColor*, const LabColor*, int32_t,
                                     const DeltaEFactors*);

/* The leading underscore is part of each name, since dlsym looks for exactly this text. */
static const char* const exportNames[] = {
    "_LoadIlluminantTable", "_RegUserIlluminant",  "_SetVfsThreshold",
    "_SpectrumToColor",     "_SpectrumToDensity",  "_SpectrumToIndex",
    "_CalcDeltaE",          "_CalcVirRadianceFactor", "_CalcPreRadFactor"};

int main(int argc, char** argv) {
    void* library;
    LoadFunction load;
    ColorFunction toColor;
    DeltaEFunction deltaE;
    ColorRequest request = {COLOR_LAB, OBSERVER_10_DEGREE, SPEKTREL_ILLUMINANT_D65, 0.0f, 0.0f, 0.0f};
    LabColor sample = {50.0f, 2.6772f, -79.7751f};
    LabColor reference = {50.0f, 0.0f, -82.7485f};
    DeltaEFactors factors = {1.0f, 1.0f, 1.0f};
    DeltaEResult difference;
    float white[SPEKTREL_SPECTRUM_BANDS];
    size_t i;

    if (argc < 2) {
        fprintf(stderr, "usage: c_host LIBRARY\n");
        /* Status 2 marks a wrong command line; failed checks return 1. */
        return 2;
    }
    /* RTLD_NOW resolves the library's undefined functions at once, so a missing dependency fails
       here and not in a later call. RTLD_LOCAL keeps its symbols out of the global scope. */
    library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    for (i = 0; i < sizeof exportNames / sizeof exportNames[0]; ++i) {
        /* The three names looked up again below are in this list, so those lookups need no null
           check of their own. */
        if (dlsym(library, exportNames[i]) == NULL) {
            fprintf(stderr, "missing export %s\n", exportNames[i]);
            return 1;
        }
    }
    *(void**)(&load) = dlsym(library, "_LoadIlluminantTable");
    *(void**)(&toColor) = dlsym(library, "_SpectrumToColor");
    *(void**)(&deltaE) = dlsym(library, "_CalcDeltaE");

    if (load() != RESULT_OK) return 1;
    for (i = 0; i < SPEKTREL_SPECTRUM_BANDS; ++i) white[i] = 1.0f;
    /* The code is tested first, so value1 is judged only after a successful call. */
    if (toColor(white, &request) != RESULT_OK || fabsf(request.value1 - 100.0f) > 0.01f) {
        fprintf(stderr, "white: L* = %f\n", (double)request.value1);
        return 1;
    }
    if (deltaE(&difference, &sample, &reference, DELTA_E_CIEDE2000, &factors) != RESULT_OK ||
        fabsf(difference.dE - 2.0425f) > 0.0001f) {
        fprintf(stderr, "CIEDE2000: %f\n", (double)difference.dE);
        return 1;
    }
    printf("C host: nine exports found, white L* = %.2f, dE00 = %.4f\n", (double)request.value1,
           (double)difference.dE);
    /* The looked-up addresses must not be called after this. */
    dlclose(library);
    return 0;
}
