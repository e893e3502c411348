/* The library's answers to many pseudo-random inputs, as exact bit patterns,
 * for comparing builds for different processors and operating systems.
 *
 * The inputs come from a fixed seed through integer arithmetic and exact
 * scalings only, so that every build, whatever its processor, feeds the
 * library the very same bits. Every export is called through the shared
 * library, as a host calls it; each result code and every value an export
 * writes is one result, and each call is one line: its kind, its number and
 * its results (codes in decimal, values as the hexadecimal bit patterns of
 * their single-precision words).
 *
 *   random_comparison --write FILE       writes the results to FILE
 *   random_comparison --compare FILE     compares the results with FILE, the
 *                                        results of the x86-64 Linux build,
 *                                        and tells per kind of call how many
 *                                        results were compared and how many
 *                                        differ; fails if any differs
 *
 * Where the output table holds the exports to chosen cases, this program
 * reaches the arithmetic in its breadth: the mathematical functions of the
 * C library on each target meet several hundred thousand arguments here.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "spektrel.h"

#define LINE_LENGTH 8192
#define SHOWN_DIFFERENCES 10

/* Calls per kind: together well over 100,000 results. */
#define REFLECTANCE_COLOR_CALLS 10000
#define LIGHT_SOURCE_COLOR_CALLS 2000
#define DELTA_E_CALLS 6000
#define INDEX_CALLS 3000
#define DENSITY_CALLS 3000
#define VIR_RADIANCE_FACTOR_CALLS 1000
#define PRE_RAD_FACTOR_CALLS 100

enum CallKind {
    KIND_USER_ILLUMINANT,
    KIND_COLOR,
    KIND_LIGHT_SOURCE,
    KIND_DELTA_E,
    KIND_INDEX,
    KIND_DENSITY,
    KIND_VIR_RADIANCE_FACTOR,
    KIND_PRE_RAD_FACTOR,
    KIND_COUNT
};
static const char* const kindNames[KIND_COUNT] = {
    "userIlluminant", "color", "lightSource", "deltaE", "index", "density",
    "virRadianceFactor", "preRadFactor"};

/* ------------------------------------------------------------------------
 * Inputs
 * ---------------------------------------------------------------------- */

static uint64_t generatorState = 0x5ee0c0105eedULL;

/* The next 32 pseudo-random bits (SplitMix64). */
static uint32_t NextBits(void) {
    uint64_t z = (generatorState += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return (uint32_t)((z ^ (z >> 31)) >> 32);
}

/* A pseudo-random index 0 .. count - 1. */
static int NextIndex(int count) { return (int)(NextBits() % (uint32_t)count); }

/* A pseudo-random value in [low, high): 24 random bits scaled exactly, then
 * one multiplication and one addition, rounded alike on every target. */
static float Uniform(float low, float high) {
    const float unit = (float)(NextBits() >> 8) * (1.0f / 16777216.0f);
    return low + (high - low) * unit;
}

/* A smooth spectrum: a base level and two bumps of random place, width and
 * height, with a little noise; values roughly in [floor, floor + 1.2]. */
static void MakeSmoothSpectrum(float* spectrum, int count, float floor) {
    const float base = Uniform(0.0f, 0.6f);
    const float centre1 = Uniform(0.0f, (float)count);
    const float width1 = Uniform(2.0f, 14.0f);
    const float height1 = Uniform(-0.3f, 0.7f);
    const float centre2 = Uniform(0.0f, (float)count);
    const float width2 = Uniform(2.0f, 14.0f);
    const float height2 = Uniform(-0.3f, 0.7f);
    int i;
    for (i = 0; i < count; ++i) {
        const float band = (float)i;
        const float distance1 = (band - centre1) / width1;
        const float distance2 = (band - centre2) / width2;
        float value = base + Uniform(-0.01f, 0.01f);
        if (distance1 * distance1 < 1.0f) value += height1 * (1.0f - distance1 * distance1);
        if (distance2 * distance2 < 1.0f) value += height2 * (1.0f - distance2 * distance2);
        spectrum[i] = value < floor ? floor : value;
    }
}

/* A near-white sample with an optical brightener: high, fairly flat, with
 * extra light in the blue, as whiteness and tint need. */
static void MakeWhiteSpectrum(float* spectrum) {
    const float base = Uniform(0.78f, 0.96f);
    const float brightener = Uniform(0.0f, 0.16f);
    const float tilt = Uniform(-0.002f, 0.002f);
    int i;
    for (i = 0; i < SPEKTREL_SPECTRUM_BANDS; ++i) {
        const float distance = ((float)i - 6.0f) / 4.0f;
        float value = base + tilt * (float)i + Uniform(-0.003f, 0.003f);
        if (distance * distance < 1.0f) value += brightener * (1.0f - distance * distance);
        spectrum[i] = value;
    }
}

/* A light source: a positive power that rises or falls across the visible
 * (lamps and daylights of many colour temperatures), with a little noise. */
static void MakeLightSpectrum(float* spectrum) {
    const float level = Uniform(5.0f, 200.0f);
    const float slope = Uniform(-0.025f, 0.06f) * level;
    const float curve = Uniform(-0.0006f, 0.0006f) * level;
    int i;
    for (i = 0; i < SPEKTREL_SPECTRUM_BANDS; ++i) {
        const float band = (float)i;
        const float value = level + slope * band + curve * band * band +
                            Uniform(-0.01f, 0.01f) * level;
        spectrum[i] = value < 0.0f ? 0.0f : value;
    }
}

static void MakeLab(LabColor* color) {
    color->L = Uniform(0.0f, 100.0f);
    /* One colour in four is near the neutral axis, where hue angles turn. */
    if (NextIndex(4) == 0) {
        color->a = Uniform(-2.0f, 2.0f);
        color->b = Uniform(-2.0f, 2.0f);
    } else {
        color->a = Uniform(-120.0f, 120.0f);
        color->b = Uniform(-120.0f, 120.0f);
    }
}

/* ------------------------------------------------------------------------
 * Writing and comparing the results
 * ---------------------------------------------------------------------- */

static FILE* resultFile = NULL;
static int comparing = 0;
static long resultCount[KIND_COUNT];
static long differingCount[KIND_COUNT];
static long shownDifferences = 0;
static long lineNumber = 0;

/* The results of one call under construction. */
static char line[LINE_LENGTH];
static size_t lineUsed;

static void StartLine(enum CallKind kind, int call) {
    lineUsed = (size_t)sprintf(line, "%s %d", kindNames[kind], call);
}

static void AddCode(ResultCode code) {
    lineUsed += (size_t)sprintf(line + lineUsed, " %d", (int)code);
}

static void AddValues(const float* values, int count) {
    int i;
    for (i = 0; i < count; ++i) {
        uint32_t bits;
        memcpy(&bits, &values[i], sizeof bits);
        lineUsed += (size_t)sprintf(line + lineUsed, " %08lx", (unsigned long)bits);
    }
}

/* Splits a line into its space-separated words, in place. */
static int SplitWords(char* text, char** words, int capacity) {
    int count = 0;
    char* word = strtok(text, " \r\n");
    while (word != NULL && count < capacity) {
        words[count++] = word;
        word = strtok(NULL, " \r\n");
    }
    return count;
}

/* Writes the finished line, or compares it result by result with the next
 * line of the reference. */
static void FinishLine(enum CallKind kind) {
    static char expected[LINE_LENGTH];
    static char actual[LINE_LENGTH];
    static char* expectedWords[LINE_LENGTH / 2];
    static char* actualWords[LINE_LENGTH / 2];
    int expectedCount, actualCount, word, differing = 0;

    ++lineNumber;
    if (!comparing) {
        fprintf(resultFile, "%s\n", line);
        resultCount[kind] += (long)(SplitWords(line, actualWords, LINE_LENGTH / 2) - 2);
        return;
    }
    if (fgets(expected, sizeof expected, resultFile) == NULL) expected[0] = '\0';
    memcpy(actual, line, lineUsed + 1);
    expectedCount = SplitWords(expected, expectedWords, LINE_LENGTH / 2);
    actualCount = SplitWords(actual, actualWords, LINE_LENGTH / 2);
    /* Words 0 and 1 name the call; the results follow. */
    resultCount[kind] += (long)(actualCount - 2);
    if (expectedCount < 2 || strcmp(expectedWords[0], actualWords[0]) != 0 ||
        strcmp(expectedWords[1], actualWords[1]) != 0) {
        fprintf(stderr, "line %ld: the reference holds another call; it is not the output of "
                        "this program\n", lineNumber);
        exit(2);
    }
    for (word = 2; word < actualCount; ++word) {
        if (word >= expectedCount || strcmp(expectedWords[word], actualWords[word]) != 0) {
            ++differing;
        }
    }
    if (expectedCount > actualCount) differing += expectedCount - actualCount;
    differingCount[kind] += (long)differing;
    if (differing != 0 && shownDifferences < SHOWN_DIFFERENCES) {
        ++shownDifferences;
        printf("%s %s: %d result(s) differ (line %ld)\n  reference: ", actualWords[0],
               actualWords[1], differing, lineNumber);
        for (word = 2; word < expectedCount; ++word) printf(" %s", expectedWords[word]);
        printf("\n  this build:");
        for (word = 2; word < actualCount; ++word) printf(" %s", actualWords[word]);
        printf("\n");
    }
}

/* ------------------------------------------------------------------------
 * The calls
 * ---------------------------------------------------------------------- */

/* The illuminants with weighting tables, user illuminant included. */
static const int32_t colorIlluminants[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 160};
/* The illuminants of the registry that have power (not the empty spares and
 * the end record, whose results are not finite). */
static const int32_t registryIlluminants[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 160, 161};
#define COUNT_OF(array) ((int)(sizeof(array) / sizeof((array)[0])))

static void UserIlluminantCall(void) {
    IlluminantSpd illuminant;
    illuminant.id = SPEKTREL_ILLUMINANT_USER;
    MakeSmoothSpectrum(illuminant.power, SPEKTREL_ILLUMINANT_SAMPLES, 0.02f);
    StartLine(KIND_USER_ILLUMINANT, 0);
    AddCode(_RegUserIlluminant(&illuminant));
    FinishLine(KIND_USER_ILLUMINANT);
}

static void ColorCall(int call) {
    float spectrum[SPEKTREL_SPECTRUM_BANDS];
    ColorRequest request;
    MakeSmoothSpectrum(spectrum, SPEKTREL_SPECTRUM_BANDS, -0.02f);
    request.colorSpace = NextIndex(5); /* Lab, LCh, XYZ, Yxy, Hunter Lab */
    request.observer = NextIndex(2);
    request.illuminant = colorIlluminants[NextIndex(COUNT_OF(colorIlluminants))];
    request.value1 = request.value2 = request.value3 = -1.0f;
    StartLine(KIND_COLOR, call);
    AddCode(_SpectrumToColor(spectrum, &request));
    AddValues(&request.value1, 3);
    FinishLine(KIND_COLOR);
}

static void LightSourceCall(int call) {
    static const int32_t spaces[] = {COLOR_XYZ, COLOR_YXY, COLOR_CCT, COLOR_CCT};
    float spectrum[SPEKTREL_SPECTRUM_BANDS];
    ColorRequest request;
    MakeLightSpectrum(spectrum);
    request.colorSpace = spaces[NextIndex(COUNT_OF(spaces))];
    request.observer = NextIndex(2);
    request.illuminant = SPEKTREL_ILLUMINANT_LIGHT_SOURCE + NextIndex(2);
    request.value1 = request.value2 = request.value3 = -1.0f;
    StartLine(KIND_LIGHT_SOURCE, call);
    AddCode(_SpectrumToColor(spectrum, &request));
    AddValues(&request.value1, 3);
    FinishLine(KIND_LIGHT_SOURCE);
}

static void DeltaECall(int call) {
    LabColor sample, reference;
    DeltaEFactors factors;
    DeltaEResult result = {-1.0f, -1.0f, -1.0f, -1.0f};
    int32_t formula;
    MakeLab(&reference);
    /* Half the pairs are close, as tolerances judge them; half far apart. */
    if (NextIndex(2) == 0) {
        sample.L = reference.L + Uniform(-3.0f, 3.0f);
        sample.a = reference.a + Uniform(-3.0f, 3.0f);
        sample.b = reference.b + Uniform(-3.0f, 3.0f);
    } else {
        MakeLab(&sample);
    }
    formula = NextIndex(5);
    factors.kL = Uniform(0.5f, 2.5f);
    factors.kC = Uniform(0.5f, 2.5f);
    factors.kH = Uniform(0.5f, 2.5f);
    StartLine(KIND_DELTA_E, call);
    AddCode(_CalcDeltaE(&result, &sample, &reference, formula, &factors));
    AddValues(&result.dE, 4);
    FinishLine(KIND_DELTA_E);
}

static void IndexCall(int call) {
    float spectrum[SPEKTREL_SPECTRUM_BANDS];
    IndexRequest request;
    ResultCode code;
    request.whiteness = request.tint = -1.0f;
    if (NextIndex(3) == 0) {
        const int32_t type = NextIndex(2) == 0 ? INDEX_BRIGHTNESS : INDEX_BRIGHTNESS_ALT;
        MakeSmoothSpectrum(spectrum, SPEKTREL_SPECTRUM_BANDS, 0.0f);
        request.illuminant = 0;
        code = _SpectrumToIndex(spectrum, &request, type);
        StartLine(KIND_INDEX, call);
        AddCode(code);
        AddValues(&request.observerOrBrightness.brightness, 1);
    } else {
        MakeWhiteSpectrum(spectrum);
        request.observerOrBrightness.observer = NextIndex(2);
        request.illuminant = 1 + NextIndex(3); /* C, D50, D65 */
        code = _SpectrumToIndex(spectrum, &request, INDEX_WHITENESS_TINT);
        StartLine(KIND_INDEX, call);
        AddCode(code);
        AddValues(&request.whiteness, 2);
    }
    FinishLine(KIND_INDEX);
}

static void DensityCall(int call) {
    float spectrum[SPEKTREL_SPECTRUM_BANDS];
    DensityResult densities = {-1.0f, -1.0f, -1.0f, -1.0f};
    int32_t status;
    int i;
    MakeSmoothSpectrum(spectrum, SPEKTREL_SPECTRUM_BANDS, 0.0f);
    /* Densities reach 3 and more: scale one spectrum in three down. */
    if (NextIndex(3) == 0) {
        const float scale = Uniform(0.0005f, 0.05f);
        for (i = 0; i < SPEKTREL_SPECTRUM_BANDS; ++i) spectrum[i] *= scale;
    }
    status = NextIndex(5);
    StartLine(KIND_DENSITY, call);
    AddCode(_SpectrumToDensity(spectrum, &densities, status));
    AddValues(&densities.red, 4);
    FinishLine(KIND_DENSITY);
}

static void VirRadianceFactorCall(int call) {
    static PreRadFactorResult measured;
    float radianceFactor[SPEKTREL_SPECTRUM_BANDS];
    const float fluorescence = Uniform(0.0f, 0.2f);
    const float ultraviolet = Uniform(0.2f, 1.0f);
    int32_t illuminant;
    int k;
    MakeSmoothSpectrum(measured.preRadFactor1, SPEKTREL_GRID_POINTS, 0.0f);
    MakeSmoothSpectrum(measured.reference1, SPEKTREL_GRID_POINTS, 0.05f);
    for (k = 0; k < SPEKTREL_GRID_POINTS; ++k) {
        /* Condition 2 adds ultraviolet to the illumination and the sample's
         * emission in the blue to the measurement. */
        const float distance = ((float)k - 8.0f) / 5.0f;
        const float emission =
            distance * distance < 1.0f ? fluorescence * (1.0f - distance * distance) : 0.0f;
        measured.reference1[k] = 100.0f * measured.reference1[k] + 10.0f;
        measured.reference2[k] = measured.reference1[k] * (k < 8 ? 1.0f + ultraviolet : 1.0f);
        measured.preRadFactor2[k] = measured.preRadFactor1[k] + emission;
    }
    illuminant = registryIlluminants[NextIndex(COUNT_OF(registryIlluminants))];
    for (k = 0; k < SPEKTREL_SPECTRUM_BANDS; ++k) radianceFactor[k] = -1.0f;
    StartLine(KIND_VIR_RADIANCE_FACTOR, call);
    AddCode(_CalcVirRadianceFactor(&measured, radianceFactor, illuminant));
    AddValues(radianceFactor, SPEKTREL_SPECTRUM_BANDS);
    FinishLine(KIND_VIR_RADIANCE_FACTOR);
}

/* A measurement of a plausible instrument: uneven pixel wavelengths from
 * about 350 to 740 nm, condition polynomials near 1, small drifts and
 * offsets, a reflectance sample under both conditions. */
static void PreRadFactorCall(int call) {
    static RawSignalRecord raw;
    static InstrumentRecord instrument;
    static CalibrationData calibration;
    static PreRadFactorResult output;
    float reflectance[SPEKTREL_PIXELS];
    const float step = Uniform(3.0f, 3.1f);
    int i, column;

    MakeSmoothSpectrum(reflectance, SPEKTREL_PIXELS, 0.01f);
    instrument.driftScale = Uniform(0.0f, 0.004f);
    instrument.driftReference = Uniform(24.0f, 26.0f);
    for (i = 0; i < SPEKTREL_PIXELS; ++i) {
        const float pixel = (float)i;
        instrument.pixelWavelength[i] = 350.0f + step * pixel + Uniform(-0.4f, 0.4f);
        instrument.linearCoefficients[0][i] = Uniform(-3e-5f, 3e-5f);
        instrument.linearCoefficients[1][i] = Uniform(0.2f, 0.4f);
        instrument.linearCoefficients[2][i] = Uniform(-2e-4f, 2e-4f);
        instrument.linearCoefficients[3][i] = Uniform(-2e-3f, 2e-3f);
        instrument.cubicCoefficients[0][i] = Uniform(-2e-9f, 2e-9f);
        instrument.cubicCoefficients[1][i] = Uniform(-3e-7f, 3e-7f);
        instrument.cubicCoefficients[2][i] = Uniform(-2e-4f, 2e-4f);
        instrument.cubicCoefficients[3][i] = Uniform(0.6f, 0.9f);
        instrument.pixelGain[i] = Uniform(0.95f, 1.05f);
        for (column = 0; column < 64; ++column) {
            /* Mostly the pixel itself, with a little of its neighbours. */
            const int own = i / 2;
            float weight = 0.0f;
            if (column == own) weight = Uniform(0.9f, 1.0f);
            else if (column == own - 1 || column == own + 1) weight = Uniform(0.0f, 0.05f);
            instrument.interleaveMatrix[i * 64 + column] = weight;
        }
    }
    /* The first pixel's K3 is the reference value of cond0. */
    instrument.linearCoefficients[3][0] = Uniform(23.0f, 26.0f);

    calibration.flags = 0x5;
    calibration.bandIndex[0] = NextIndex(3);
    calibration.bandIndex[1] = 4 + NextIndex(4);
    calibration.bandIndex[2] = 90 + NextIndex(20);
    calibration.bandIndex[3] = 115 + NextIndex(13);
    calibration.wavelengthOffset = Uniform(-0.5f, 0.5f);
    calibration.wavelengthShift = Uniform(-0.3f, 0.3f);
    for (i = 0; i < SPEKTREL_PIXELS; ++i) {
        const float hump = ((float)i - 70.0f) / 64.0f;
        const float reference = Uniform(900.0f, 1100.0f) - 300.0f * hump * hump;
        const float dark = Uniform(0.03f, 0.08f);
        calibration.referenceSignal1[i] = reference;
        calibration.referenceSignal2[i] = Uniform(0.85f, 0.95f) * reference;
        calibration.bandCoefficient1[i] = Uniform(0.0f, 2e-3f);
        calibration.bandCoefficient2[i] = Uniform(0.0f, 3e-3f);
        calibration.driftCoefficient[i] = Uniform(0.0f, 0.08f);
        calibration.signalOffset1[i] = Uniform(0.0f, 0.02f);
        calibration.signalOffset2[i] = Uniform(0.0f, 0.02f);
        raw.dark.pixels[i] = dark;
        raw.signal1.pixels[i] = dark + reflectance[i] * calibration.referenceSignal1[i] / 1000.0f;
        raw.signal2.pixels[i] =
            dark + (reflectance[i] + Uniform(0.0f, 0.02f)) * calibration.referenceSignal2[i] / 1000.0f;
    }
    calibration.referenceConditions1.cond0 = Uniform(24.0f, 26.0f);
    calibration.referenceConditions1.cond1 = Uniform(11000.0f, 11080.0f);
    calibration.referenceConditions1.cond2 = Uniform(10960.0f, 11020.0f);
    calibration.referenceConditions2.cond0 = Uniform(24.0f, 26.0f);
    calibration.referenceConditions2.cond1 = Uniform(11000.0f, 11080.0f);
    calibration.referenceConditions2.cond2 = Uniform(10960.0f, 11020.0f);
    for (i = 0; i < 3; ++i) {
        static const float low[3] = {23.0f, 10990.0f, 10950.0f};
        static const float high[3] = {27.0f, 11090.0f, 11030.0f};
        raw.dark.conditions[i] = Uniform(low[i], high[i]);
        raw.signal1.conditions[i] = Uniform(low[i], high[i]);
        raw.signal2.conditions[i] = Uniform(low[i], high[i]);
    }

    StartLine(KIND_PRE_RAD_FACTOR, call);
    AddCode(_CalcPreRadFactor(&raw, &instrument, &calibration, &output));
    AddValues(output.preRadFactor1, SPEKTREL_GRID_POINTS);
    AddValues(output.preRadFactor2, SPEKTREL_GRID_POINTS);
    AddValues(output.reference1, SPEKTREL_GRID_POINTS);
    AddValues(output.reference2, SPEKTREL_GRID_POINTS);
    AddValues(&calibration.measuredConditions1.cond0, 3);
    AddValues(&calibration.measuredConditions2.cond0, 3);
    FinishLine(KIND_PRE_RAD_FACTOR);
    StartLine(KIND_PRE_RAD_FACTOR, call);
    AddValues(calibration.compensatedOffset1, SPEKTREL_PIXELS);
    AddValues(calibration.compensatedOffset2, SPEKTREL_PIXELS);
    FinishLine(KIND_PRE_RAD_FACTOR);
}

int main(int argc, char** argv) {
    long totalResults = 0, totalDiffering = 0;
    int call, kind;

    if (argc != 3 || (strcmp(argv[1], "--write") != 0 && strcmp(argv[1], "--compare") != 0)) {
        fprintf(stderr, "usage: random_comparison --write FILE | --compare FILE\n");
        return 2;
    }
    comparing = strcmp(argv[1], "--compare") == 0;
    resultFile = fopen(argv[2], comparing ? "r" : "w");
    if (resultFile == NULL) {
        fprintf(stderr, "cannot open %s%s\n", argv[2],
                comparing ? ": write it with the x86-64 Linux build first "
                            "(tools/test-ports.sh does)"
                          : "");
        return 2;
    }

    _LoadIlluminantTable();
    UserIlluminantCall();
    for (call = 0; call < REFLECTANCE_COLOR_CALLS; ++call) ColorCall(call);
    for (call = 0; call < LIGHT_SOURCE_COLOR_CALLS; ++call) LightSourceCall(call);
    for (call = 0; call < DELTA_E_CALLS; ++call) DeltaECall(call);
    for (call = 0; call < INDEX_CALLS; ++call) IndexCall(call);
    for (call = 0; call < DENSITY_CALLS; ++call) DensityCall(call);
    for (call = 0; call < VIR_RADIANCE_FACTOR_CALLS; ++call) VirRadianceFactorCall(call);
    for (call = 0; call < PRE_RAD_FACTOR_CALLS; ++call) PreRadFactorCall(call);

    if (comparing) {
        char extra[LINE_LENGTH];
        if (fgets(extra, sizeof extra, resultFile) != NULL) {
            fprintf(stderr, "the reference goes on after line %ld: it is not the output of this "
                            "program\n", lineNumber);
            return 2;
        }
    }
    if (fclose(resultFile) != 0) {
        fprintf(stderr, "cannot write %s\n", argv[2]);
        return 2;
    }
    for (kind = 0; kind < KIND_COUNT; ++kind) {
        if (comparing) {
            printf("%-18s %7ld results, %ld differ\n", kindNames[kind], resultCount[kind],
                   differingCount[kind]);
        }
        totalResults += resultCount[kind];
        totalDiffering += differingCount[kind];
    }
    if (!comparing) {
        printf("random comparison: %ld results in %ld lines written to %s\n", totalResults,
               lineNumber, argv[2]);
        return 0;
    }
    printf("random comparison: %ld results compared, %ld differ\n", totalResults, totalDiffering);
    return totalDiffering == 0 ? 0 : 1;
}
