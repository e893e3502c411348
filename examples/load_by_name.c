/* A host that loads the library at run time and finds every export by its
 * name, the same source on Linux (dlopen, dlsym) and Windows (LoadLibraryA,
 * GetProcAddress), as instrument software does that ships the library
 * beside itself or chooses among several copies.
 *
 *   load_by_name [LIBRARY]   default: libspektrel.so.1, on Windows spektrel.dll
 *
 * Each address is kept in a pointer of the header's function type for that
 * export; the program then calls all nine and exits with 1 if any is missing
 * or any call fails. */
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif
#include <stdio.h>
#include <string.h>

#include "spektrel.h"

#ifdef _WIN32
#define DEFAULT_LIBRARY "spektrel.dll"
#else
#define DEFAULT_LIBRARY "libspektrel.so.1"
#endif

/* The nine exports as the host holds them. */
static SpektrelLoadIlluminantTableFunction loadIlluminantTable;
static SpektrelRegUserIlluminantFunction regUserIlluminant;
static SpektrelSetVfsThresholdFunction setVfsThreshold;
static SpektrelSpectrumToColorFunction spectrumToColor;
static SpektrelCalcDeltaEFunction calcDeltaE;
static SpektrelSpectrumToIndexFunction spectrumToIndex;
static SpektrelSpectrumToDensityFunction spectrumToDensity;
static SpektrelCalcPreRadFactorFunction calcPreRadFactor;
static SpektrelCalcVirRadianceFactorFunction calcVirRadianceFactor;

/* Each exported name and where its address goes. */
static const struct {
    const char* name;
    void* function;
    size_t size;
} exports[] = {
    {"_LoadIlluminantTable", &loadIlluminantTable, sizeof loadIlluminantTable},
    {"_RegUserIlluminant", &regUserIlluminant, sizeof regUserIlluminant},
    {"_SetVfsThreshold", &setVfsThreshold, sizeof setVfsThreshold},
    {"_SpectrumToColor", &spectrumToColor, sizeof spectrumToColor},
    {"_CalcDeltaE", &calcDeltaE, sizeof calcDeltaE},
    {"_SpectrumToIndex", &spectrumToIndex, sizeof spectrumToIndex},
    {"_SpectrumToDensity", &spectrumToDensity, sizeof spectrumToDensity},
    {"_CalcPreRadFactor", &calcPreRadFactor, sizeof calcPreRadFactor},
    {"_CalcVirRadianceFactor", &calcVirRadianceFactor, sizeof calcVirRadianceFactor},
};

/* Loads the library and fills every function pointer; 0 on any failure. The
 * address is copied, not cast: ISO C converts no object pointer (what dlsym
 * returns) to a function pointer. The library stays loaded for the life of
 * the process, as a host keeps it. */
static int LoadExports(const char* name) {
    size_t i;
#ifdef _WIN32
    HMODULE library = LoadLibraryA(name);
    if (library == NULL) {
        fprintf(stderr, "cannot load %s: error %lu\n", name, (unsigned long)GetLastError());
        return 0;
    }
#else
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "cannot load %s: %s\n", name, dlerror());
        return 0;
    }
#endif
    for (i = 0; i < sizeof exports / sizeof exports[0]; ++i) {
#ifdef _WIN32
        FARPROC address = GetProcAddress(library, exports[i].name);
#else
        void* address = dlsym(library, exports[i].name);
#endif
        if (address == NULL) {
            fprintf(stderr, "%s has no export %s\n", name, exports[i].name);
            return 0;
        }
        if (sizeof address != exports[i].size) return 0; /* no such platform known */
        memcpy(exports[i].function, &address, exports[i].size);
    }
    return 1;
}

static int Succeeded(const char* call, ResultCode code) {
    if (code != RESULT_OK) fprintf(stderr, "%s failed with result code %d\n", call, (int)code);
    return code == RESULT_OK;
}

int main(int argc, char** argv) {
    const char* name = argc > 1 ? argv[1] : DEFAULT_LIBRARY;
    float spectrum[SPEKTREL_SPECTRUM_BANDS];
    float radianceFactor[SPEKTREL_SPECTRUM_BANDS];
    static IlluminantSpd user;
    static PreRadFactorResult measured;
    ColorRequest request = {COLOR_LAB, OBSERVER_10_DEGREE, SPEKTREL_ILLUMINANT_D65, 0, 0, 0};
    LabColor sample, reference = {50.0f, 0.0f, 0.0f};
    DeltaEFactors factors = {1.0f, 1.0f, 1.0f};
    DeltaEResult difference;
    IndexRequest brightness;
    DensityResult densities;
    int i, ok = 1;

    if (!LoadExports(name)) return 1;

    /* Set-up, in the order every host makes it. */
    ok &= Succeeded("_LoadIlluminantTable", loadIlluminantTable());
    user.id = SPEKTREL_ILLUMINANT_USER;
    for (i = 0; i < SPEKTREL_ILLUMINANT_SAMPLES; ++i) user.power[i] = 100.0f;
    ok &= Succeeded("_RegUserIlluminant", regUserIlluminant(&user));
    setVfsThreshold(0.006f);

    /* A warm grey ramp: its colour, its difference from a neutral grey of
     * L* 50, its brightness and its densities. */
    for (i = 0; i < SPEKTREL_SPECTRUM_BANDS; ++i) spectrum[i] = 0.2f + 0.6f * (float)i / 35.0f;
    ok &= Succeeded("_SpectrumToColor", spectrumToColor(spectrum, &request));
    sample.L = request.value1;
    sample.a = request.value2;
    sample.b = request.value3;
    ok &= Succeeded("_CalcDeltaE",
                    calcDeltaE(&difference, &sample, &reference, DELTA_E_CIEDE2000, &factors));
    ok &= Succeeded("_SpectrumToIndex", spectrumToIndex(spectrum, &brightness, INDEX_BRIGHTNESS));
    ok &= Succeeded("_SpectrumToDensity", spectrumToDensity(spectrum, &densities, DENSITY_STATUS_0));

    /* The calibration calls: without records the pre-radiance factor answers
     * 204; the virtual radiance factor of a measurement without fluorescence
     * is the measurement itself. */
    ok &= calcPreRadFactor(NULL, NULL, NULL, NULL) == CALCOLOR_ERR_ARGUMENT;
    for (i = 0; i < SPEKTREL_GRID_POINTS; ++i) {
        measured.preRadFactor1[i] = measured.preRadFactor2[i] = 0.5f;
        measured.reference1[i] = measured.reference2[i] = 60.0f;
    }
    ok &= Succeeded("_CalcVirRadianceFactor",
                    calcVirRadianceFactor(&measured, radianceFactor, SPEKTREL_ILLUMINANT_D65));
    ok &= radianceFactor[0] == 0.5f && radianceFactor[SPEKTREL_SPECTRUM_BANDS - 1] == 0.5f;

    if (!ok) return 1;
    printf("%s: nine exports found by name\n", name);
    printf("grey ramp, D65/10: L* %.2f a* %.2f b* %.2f, dE00 from L* 50 grey %.2f\n",
           (double)sample.L, (double)sample.a, (double)sample.b, (double)difference.dE);
    printf("R457 brightness %.2f, status 0 densities R %.3f G %.3f B %.3f V %.3f\n",
           (double)brightness.observerOrBrightness.brightness, (double)densities.red,
           (double)densities.green, (double)densities.blue, (double)densities.visual);
    return 0;
}
