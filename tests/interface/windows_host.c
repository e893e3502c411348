/* A Windows host, as the instrument software is one: loads spektrel.dll by
 * name through the ordinary DLL search order (the program's own folder
 * first), looks every export up by its exact undecorated name and calls each
 * of the nine through the looked-up address.
 *
 *   windows_host [DLL]    DLL defaults to "spektrel.dll"
 */
/* The whole of windows.h, GDI included: its ILLUMINANT_ macros must not
 * clash with the library's illuminant ids. */
#include <windows.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "spektrel.h"

typedef ResultCode (*LoadFunction)(void);
typedef ResultCode (*RegisterFunction)(const IlluminantSpd*);
typedef void (*ThresholdFunction)(float);
typedef ResultCode (*ColorFunction)(const float*, ColorRequest*);
typedef ResultCode (*DensityFunction)(const float*, DensityResult*, int32_t);
typedef ResultCode (*IndexFunction)(const float*, IndexRequest*, int32_t);
typedef ResultCode (*DeltaEFunction)(DeltaEResult*, const LabColor*, const LabColor*, int32_t,
                                     const DeltaEFactors*);
typedef ResultCode (*VirRadianceFunction)(const PreRadFactorResult*, float*, int32_t);
typedef ResultCode (*PreRadFunction)(const RawSignalRecord*, const InstrumentRecord*,
                                     CalibrationData*, PreRadFactorResult*);

static const char* const exportNames[] = {
    "_LoadIlluminantTable", "_RegUserIlluminant",     "_SetVfsThreshold",
    "_SpectrumToColor",     "_SpectrumToDensity",     "_SpectrumToIndex",
    "_CalcDeltaE",          "_CalcVirRadianceFactor", "_CalcPreRadFactor"};

/* Names a host might try by mistake: without the underscore, or with the
 * decorations of other calling conventions. None of them may resolve. */
static const char* const wrongNames[] = {"LoadIlluminantTable", "__LoadIlluminantTable",
                                         "_LoadIlluminantTable@0", "_SetVfsThreshold@4"};

static HMODULE library;
static int failures = 0;

/* The address of an export as a function pointer of the caller's type. */
static void Resolve(const char* name, void* function, size_t size) {
    FARPROC address = GetProcAddress(library, name);
    memcpy(function, &address, size);
}

static void Check(int passed, const char* what) {
    if (!passed) {
        fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

int main(int argc, char** argv) {
    const char* libraryName = argc > 1 ? argv[1] : "spektrel.dll";
    char loadedPath[MAX_PATH];
    LoadFunction load;
    RegisterFunction registerUser;
    ThresholdFunction setThreshold;
    ColorFunction toColor;
    DensityFunction toDensity;
    IndexFunction toIndex;
    DeltaEFunction deltaE;
    VirRadianceFunction virRadiance;
    PreRadFunction preRad;
    float white[SPEKTREL_SPECTRUM_BANDS];
    float grey[SPEKTREL_SPECTRUM_BANDS];
    float radianceFactor[SPEKTREL_SPECTRUM_BANDS];
    static IlluminantSpd user;
    static PreRadFactorResult measured;
    ColorRequest request = {COLOR_LAB, OBSERVER_10_DEGREE, SPEKTREL_ILLUMINANT_D65, 0.0f, 0.0f, 0.0f};
    DensityResult densities;
    IndexRequest index;
    LabColor sample = {50.0f, 2.6772f, -79.7751f};
    LabColor reference = {50.0f, 0.0f, -82.7485f};
    DeltaEFactors factors = {1.0f, 1.0f, 1.0f};
    DeltaEResult difference;
    size_t i;

    library = LoadLibraryA(libraryName);
    if (library == NULL) {
        fprintf(stderr, "cannot load %s: error %lu\n", libraryName, (unsigned long)GetLastError());
        return 1;
    }
    if (GetModuleFileNameA(library, loadedPath, sizeof loadedPath) == 0) loadedPath[0] = '\0';
    for (i = 0; i < sizeof exportNames / sizeof exportNames[0]; ++i) {
        if (GetProcAddress(library, exportNames[i]) == NULL) {
            fprintf(stderr, "missing export %s\n", exportNames[i]);
            return 1;
        }
    }
    for (i = 0; i < sizeof wrongNames / sizeof wrongNames[0]; ++i) {
        Check(GetProcAddress(library, wrongNames[i]) == NULL, wrongNames[i]);
    }
    Resolve("_LoadIlluminantTable", &load, sizeof load);
    Resolve("_RegUserIlluminant", &registerUser, sizeof registerUser);
    Resolve("_SetVfsThreshold", &setThreshold, sizeof setThreshold);
    Resolve("_SpectrumToColor", &toColor, sizeof toColor);
    Resolve("_SpectrumToDensity", &toDensity, sizeof toDensity);
    Resolve("_SpectrumToIndex", &toIndex, sizeof toIndex);
    Resolve("_CalcDeltaE", &deltaE, sizeof deltaE);
    Resolve("_CalcVirRadianceFactor", &virRadiance, sizeof virRadiance);
    Resolve("_CalcPreRadFactor", &preRad, sizeof preRad);

    for (i = 0; i < SPEKTREL_SPECTRUM_BANDS; ++i) {
        white[i] = 1.0f;
        grey[i] = 0.18f;
    }

    /* The calling order of a host: the table once, then the user illuminant. */
    Check(load() == RESULT_OK, "_LoadIlluminantTable returns 0");
    user.id = SPEKTREL_ILLUMINANT_USER;
    for (i = 0; i < SPEKTREL_ILLUMINANT_SAMPLES; ++i) user.power[i] = 100.0f;
    Check(registerUser(&user) == RESULT_OK, "_RegUserIlluminant with id 14 returns 0");
    user.id = SPEKTREL_ILLUMINANT_F12;
    Check(registerUser(&user) == CALCOLOR_ERR_UNSUPPORTED, "_RegUserIlluminant with id 13: 212");
    setThreshold(0.01f);

    Check(toColor(white, &request) == RESULT_OK && fabsf(request.value1 - 100.0f) < 0.01f,
          "_SpectrumToColor: white has L* 100");
    request.illuminant = SPEKTREL_ILLUMINANT_USER;
    Check(toColor(white, &request) == RESULT_OK && fabsf(request.value1 - 100.0f) < 0.01f,
          "_SpectrumToColor: white has L* 100 under the user illuminant");
    Check(toColor(white, NULL) == CALCOLOR_ERR_ARGUMENT, "_SpectrumToColor: null request: 204");

    /* A neutral grey of 18 % has a density of -log10(0.18) = 0.745 in every
     * channel. */
    Check(toDensity(grey, &densities, DENSITY_STATUS_0) == RESULT_OK &&
              fabsf(densities.visual - 0.7447f) < 0.001f,
          "_SpectrumToDensity: 18 % grey");
    Check(toIndex(white, &index, INDEX_BRIGHTNESS) == RESULT_OK &&
              fabsf(index.observerOrBrightness.brightness - 100.0f) < 0.01f,
          "_SpectrumToIndex: white has brightness 100");
    Check(deltaE(&difference, &sample, &reference, DELTA_E_CIEDE2000, &factors) == RESULT_OK &&
              fabsf(difference.dE - 2.0425f) < 0.0001f,
          "_CalcDeltaE: CIEDE2000 of the first published pair");

    for (i = 0; i < SPEKTREL_GRID_POINTS; ++i) {
        measured.preRadFactor1[i] = 0.5f;
        measured.preRadFactor2[i] = 0.5f;
        measured.reference1[i] = 50.0f;
        measured.reference2[i] = 80.0f;
    }
    Check(virRadiance(&measured, radianceFactor, SPEKTREL_ILLUMINANT_D65) == RESULT_OK,
          "_CalcVirRadianceFactor under D65 returns 0");
    Check(virRadiance(&measured, radianceFactor, 22) == CALIB_ERR_ILLUMINANT,
          "_CalcVirRadianceFactor with an unknown illuminant: 104");
    Check(preRad(NULL, NULL, NULL, NULL) == CALCOLOR_ERR_ARGUMENT,
          "_CalcPreRadFactor without records: 204");

    if (failures != 0) return 1;
    printf("Windows host: %s loaded, nine exports found by name, white L* = %.2f, "
           "dE00 = %.4f\n",
           loadedPath, (double)request.value1, (double)difference.dE);
    FreeLibrary(library);
    return 0;
}
