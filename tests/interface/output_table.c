/* The library's answers to a fixed set of inputs, as exact bit patterns.
 *
 * Every export is called through the shared library, as a host calls it, on
 * inputs made with plain float arithmetic only (no libm), so that every build
 * feeds the library the very same bits. Each result code and every output
 * value is printed as one line, the values as the hexadecimal bit patterns of
 * their single-precision words. Builds for different hosts must print the
 * same table: the committed table is what every build is held to.
 *
 *   output_table            prints the table
 *   output_table EXPECTED   compares the table with the file EXPECTED line by
 *                           line, names every differing line, fails on any
 *
 * When a change of the library is meant to change results, the committed
 * table is made anew from a Linux build and the change reviewed line by line:
 *   build/tests/output_table > tests/interface/output_table.expected
 */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "spektrel.h"

#define TABLE_LINE_LENGTH 2048
#define SPECTRUM_COUNT 10

static FILE* expectedTable = NULL;
static long lineNumber = 0;
static long differingLines = 0;

/* The bit pattern of a single-precision value, NaN payloads included. */
static unsigned long FloatBits(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return (unsigned long)bits;
}

/* Appends formatted text to a table line under construction. */
static void Append(char* line, const char* format, ...) {
    size_t used = strlen(line);
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(line + used, TABLE_LINE_LENGTH - used, format, arguments);
    va_end(arguments);
}

/* Appends the bit patterns of count values. */
static void AppendValues(char* line, const float* values, int count) {
    int i;
    for (i = 0; i < count; ++i) Append(line, " %08lx", FloatBits(values[i]));
}

/* Prints a finished line, or holds it against the next line of the expected
 * table. */
static void Emit(const char* line) {
    char expected[TABLE_LINE_LENGTH];
    size_t length;

    ++lineNumber;
    if (expectedTable == NULL) {
        printf("%s\n", line);
        return;
    }
    if (fgets(expected, sizeof expected, expectedTable) == NULL) {
        expected[0] = '\0';
    }
    length = strlen(expected);
    while (length > 0 && (expected[length - 1] == '\n' || expected[length - 1] == '\r')) {
        expected[--length] = '\0';
    }
    if (strcmp(expected, line) != 0) {
        ++differingLines;
        printf("line %ld differs\n  expected: %s\n  actual:   %s\n", lineNumber, expected, line);
    }
}

/* The test spectra, 380 to 730 nm, each a shape that reaches another part of
 * the colour calculations: neutrals, a smooth ramp, narrow and broad colours,
 * zero regions for the density and conversion failures, an optically
 * brightened white above 1 in the blue, a light source and a few negative
 * values as a noisy dark measurement gives them. */
static const char* const spectrumNames[SPECTRUM_COUNT] = {
    "white", "grey", "ramp", "blue", "red", "half-zero", "brightened", "lamp", "noisy", "zero"};

static void MakeSpectrum(int which, float* spectrum) {
    int i;
    for (i = 0; i < SPEKTREL_SPECTRUM_BANDS; ++i) {
        const float band = (float)i;
        const float fromBlue = (band - 8.0f) / 10.0f;
        float value = 0.0f;
        switch (which) {
            case 0: value = 1.0f; break;
            case 1: value = 0.18f; break;
            case 2: value = 0.2f + 0.6f * band / 35.0f; break;
            case 3:
                value = 0.85f - 0.8f * fromBlue * fromBlue;
                if (value < 0.05f) value = 0.05f;
                break;
            case 4: value = i < 20 ? 0.05f + 0.001f * band : 0.9f - 0.002f * band; break;
            case 5: value = i < 18 ? 0.0f : 0.5f; break;
            case 6: {
                /* fluorescence of a brightener peaking at 440 nm */
                const int distance = i > 6 ? i - 6 : 6 - i;
                value = 0.88f + (distance < 4 ? 0.05f * (float)(4 - distance) : 0.0f);
                break;
            }
            case 7: value = 20.0f + 3.5f * band + 0.05f * band * band; break;
            case 8: value = (i % 7 == 3) ? -0.01f * (float)(1 + i % 3) : 0.02f + 0.01f * (float)(i % 5); break;
            default: value = 0.0f; break;
        }
        spectrum[i] = value;
    }
}

/* A user illuminant between A and a daylight: smooth, positive, 300..780 nm. */
static void MakeUserIlluminant(IlluminantSpd* illuminant, int32_t id) {
    int i;
    illuminant->id = id;
    for (i = 0; i < SPEKTREL_ILLUMINANT_SAMPLES; ++i) {
        const float sample = (float)i;
        illuminant->power[i] = 10.0f + 1.25f * sample + 0.004f * sample * sample +
                               (float)((i * 7) % 11) * 0.5f;
    }
}

static void ColorLine(const char* spectrumName, const float* spectrum, int32_t colorSpace,
                      int32_t observer, int32_t illuminant) {
    char line[TABLE_LINE_LENGTH] = "";
    ColorRequest request;
    ResultCode code;
    request.colorSpace = colorSpace;
    request.observer = observer;
    request.illuminant = illuminant;
    request.value1 = -1.0f;
    request.value2 = -2.0f;
    request.value3 = -3.0f;
    code = _SpectrumToColor(spectrum, &request);
    Append(line, "color %s space=%d observer=%d illuminant=%d rc=%d", spectrumName,
           (int)colorSpace, (int)observer, (int)illuminant, (int)code);
    AppendValues(line, &request.value1, 1);
    AppendValues(line, &request.value2, 1);
    AppendValues(line, &request.value3, 1);
    Emit(line);
}

static void ColorTable(void) {
    static const int32_t illuminants[] = {0,  1,  2,  3,   4,   5,   6,   7,   8,   9,  10,
                                          11, 12, 13, 14,  23,  160, 161, 240, 241, 99};
    float spectrum[SPEKTREL_SPECTRUM_BANDS];
    int which;
    size_t k;
    int32_t colorSpace, observer;
    for (which = 0; which < SPECTRUM_COUNT; ++which) {
        MakeSpectrum(which, spectrum);
        for (colorSpace = 0; colorSpace <= 6; ++colorSpace) {
            for (observer = 0; observer <= 1; ++observer) {
                for (k = 0; k < sizeof illuminants / sizeof illuminants[0]; ++k) {
                    ColorLine(spectrumNames[which], spectrum, colorSpace, observer,
                              illuminants[k]);
                }
            }
        }
    }
}

static void DensityTable(void) {
    float spectrum[SPEKTREL_SPECTRUM_BANDS];
    int which;
    int32_t status;
    for (which = 0; which < SPECTRUM_COUNT; ++which) {
        MakeSpectrum(which, spectrum);
        for (status = 0; status <= 5; ++status) {
            char line[TABLE_LINE_LENGTH] = "";
            DensityResult densities = {-1.0f, -1.0f, -1.0f, -1.0f};
            const ResultCode code = _SpectrumToDensity(spectrum, &densities, status);
            Append(line, "density %s status=%d rc=%d", spectrumNames[which], (int)status,
                   (int)code);
            AppendValues(line, &densities.red, 1);
            AppendValues(line, &densities.green, 1);
            AppendValues(line, &densities.blue, 1);
            AppendValues(line, &densities.visual, 1);
            Emit(line);
        }
    }
}

static void IndexLine(const char* spectrumName, const float* spectrum, int32_t index,
                      int32_t observer, int32_t illuminant) {
    char line[TABLE_LINE_LENGTH] = "";
    IndexRequest request;
    ResultCode code;
    request.observerOrBrightness.observer = observer;
    request.illuminant = illuminant;
    request.whiteness = -1.0f;
    request.tint = -2.0f;
    code = _SpectrumToIndex(spectrum, &request, index);
    Append(line, "index %s type=%d observer=%d illuminant=%d rc=%d %08lx", spectrumName,
           (int)index, (int)observer, (int)illuminant, (int)code,
           FloatBits(request.observerOrBrightness.brightness));
    AppendValues(line, &request.whiteness, 1);
    AppendValues(line, &request.tint, 1);
    Emit(line);
}

static void IndexTable(void) {
    float spectrum[SPEKTREL_SPECTRUM_BANDS];
    int which;
    int32_t observer, illuminant;
    for (which = 0; which < SPECTRUM_COUNT; ++which) {
        MakeSpectrum(which, spectrum);
        IndexLine(spectrumNames[which], spectrum, INDEX_BRIGHTNESS, 0, 0);
        IndexLine(spectrumNames[which], spectrum, INDEX_BRIGHTNESS_ALT, 0, 0);
        for (observer = 0; observer <= 1; ++observer) {
            for (illuminant = 0; illuminant <= 3; ++illuminant) {
                IndexLine(spectrumNames[which], spectrum, INDEX_WHITENESS_TINT, observer,
                          illuminant);
            }
        }
        IndexLine(spectrumNames[which], spectrum, 3, 0, 3);
    }
}

static void DeltaETable(void) {
    /* Pairs across the hue circle, near the a* axis where the hue angle
     * turns over, neutrals, equal colours and large differences. */
    static const LabColor pairs[][2] = {
        {{50.0f, 2.6772f, -79.7751f}, {50.0f, 0.0f, -82.7485f}},
        {{50.0f, 3.1571f, -77.2803f}, {50.0f, 0.0f, -82.7485f}},
        {{50.0f, 2.5f, 0.0f}, {50.0f, 0.0f, -2.5f}},
        {{50.0f, 2.5f, 0.0f}, {73.0f, 25.0f, -18.0f}},
        {{50.0f, -0.001f, 2.49f}, {50.0f, 0.0009f, -2.49f}},
        {{60.2574f, -34.0099f, 36.2677f}, {60.4626f, -34.1751f, 39.4387f}},
        {{63.0109f, -31.0961f, -5.8663f}, {62.8187f, -29.7946f, -4.0864f}},
        {{22.7233f, 20.0904f, -46.694f}, {23.0331f, 14.973f, -42.5619f}},
        {{90.8027f, -2.0831f, 1.441f}, {91.1528f, -1.6435f, 0.0447f}},
        {{2.0776f, 0.0795f, -1.135f}, {0.9033f, -0.0636f, -0.5514f}},
        {{50.0f, 0.0f, 0.0f}, {50.0f, 0.0f, 0.0f}},
        {{35.0f, 60.0f, 40.0f}, {80.0f, -20.0f, 70.0f}},
    };
    static const DeltaEFactors factorSets[] = {{1.0f, 1.0f, 1.0f}, {2.0f, 1.0f, 1.5f}};
    size_t pair, set;
    int32_t formula;
    for (pair = 0; pair < sizeof pairs / sizeof pairs[0]; ++pair) {
        for (set = 0; set < sizeof factorSets / sizeof factorSets[0]; ++set) {
            for (formula = 0; formula <= 5; ++formula) {
                char line[TABLE_LINE_LENGTH] = "";
                DeltaEResult result = {-1.0f, -1.0f, -1.0f, -1.0f};
                const ResultCode code =
                    _CalcDeltaE(&result, &pairs[pair][0], &pairs[pair][1], formula,
                                &factorSets[set]);
                Append(line, "deltaE pair=%d factors=%d formula=%d rc=%d", (int)pair, (int)set,
                       (int)formula, (int)code);
                AppendValues(line, &result.dE, 1);
                AppendValues(line, &result.dL, 1);
                AppendValues(line, &result.da, 1);
                AppendValues(line, &result.db, 1);
                Emit(line);
            }
        }
    }
}

/* A measurement with uneven pixel wavelengths from about 350 to 740 nm, made
 * without libm: a ripple of a fixed pattern stands in for the real
 * instrument's non-linear dispersion. */
static void MakeMeasurement(RawSignalRecord* raw, InstrumentRecord* instrument,
                            CalibrationData* calibration) {
    int i, column;
    memset(raw, 0, sizeof *raw);
    memset(instrument, 0, sizeof *instrument);
    memset(calibration, 0, sizeof *calibration);
    instrument->driftScale = 0.002f;
    instrument->driftReference = 25.0f;
    for (i = 0; i < SPEKTREL_PIXELS; ++i) {
        const float pixel = (float)i;
        const float ripple = 0.3f * (float)((i * 5) % 9 - 4) / 4.0f;
        instrument->pixelWavelength[i] = 350.0f + 3.07f * pixel + ripple;
        instrument->linearCoefficients[0][i] = 2e-5f;
        instrument->linearCoefficients[1][i] = 0.3f;
        instrument->linearCoefficients[2][i] = 1e-4f;
        instrument->linearCoefficients[3][i] = 1e-3f;
        instrument->cubicCoefficients[0][i] = 1e-9f;
        instrument->cubicCoefficients[1][i] = -2e-7f;
        instrument->cubicCoefficients[2][i] = 1e-4f;
        instrument->cubicCoefficients[3][i] = 0.7f + 0.001f * pixel;
        instrument->pixelGain[i] = 1.0f + 0.0005f * (pixel - 64.0f);
        for (column = 0; column < 64; ++column) {
            instrument->interleaveMatrix[i * 64 + column] = column == i / 2 ? 1.0f : 0.0f;
        }
    }
    instrument->linearCoefficients[3][0] = 24.0f;

    calibration->flags = 0x5;
    calibration->bandIndex[0] = 2;
    calibration->bandIndex[1] = 6;
    calibration->bandIndex[2] = 100;
    calibration->bandIndex[3] = 127;
    calibration->wavelengthOffset = 0.3f;
    calibration->wavelengthShift = -0.1f;
    for (i = 0; i < SPEKTREL_PIXELS; ++i) {
        const float pixel = (float)i;
        const float hump = (pixel - 70.0f) / 64.0f;
        const float reference = 1000.0f - 300.0f * hump * hump;
        calibration->referenceSignal1[i] = reference;
        calibration->referenceSignal2[i] = 0.9f * reference;
        calibration->bandCoefficient1[i] = 1e-3f;
        calibration->bandCoefficient2[i] = 2e-3f;
        calibration->driftCoefficient[i] = 0.05f;
        calibration->signalOffset1[i] = 0.01f;
        calibration->signalOffset2[i] = 0.012f;
        raw->dark.pixels[i] = 0.05f + 0.0001f * pixel;
        raw->signal1.pixels[i] = raw->dark.pixels[i] + 0.8f * reference / 1000.0f;
        raw->signal2.pixels[i] = raw->dark.pixels[i] + 0.85f * 0.9f * reference / 1000.0f;
    }
    calibration->referenceConditions1.cond0 = 25.0f;
    calibration->referenceConditions1.cond1 = 11050.0f;
    calibration->referenceConditions1.cond2 = 10980.0f;
    calibration->referenceConditions2.cond0 = 25.5f;
    calibration->referenceConditions2.cond1 = 11040.0f;
    calibration->referenceConditions2.cond2 = 10990.0f;
    raw->dark.conditions[0] = 24.0f;
    raw->dark.conditions[1] = 11000.0f;
    raw->dark.conditions[2] = 11000.0f;
    raw->signal1.conditions[0] = 26.0f;
    raw->signal1.conditions[1] = 11060.0f;
    raw->signal1.conditions[2] = 10975.0f;
    raw->signal2.conditions[0] = 26.2f;
    raw->signal2.conditions[1] = 11055.0f;
    raw->signal2.conditions[2] = 10985.0f;
}

static void EmitValues(const char* label, const char* part, const float* values, int count) {
    char line[TABLE_LINE_LENGTH] = "";
    Append(line, "%s %s", label, part);
    AppendValues(line, values, count);
    Emit(line);
}

/* Runs one measurement and prints everything the call wrote. The two
 * compensation arrays keep their values between calls, so the order of the
 * cases is part of the table. */
static void PreRadFactorCase(const char* label, RawSignalRecord* raw,
                             InstrumentRecord* instrument, CalibrationData* calibration,
                             PreRadFactorResult* output) {
    char line[TABLE_LINE_LENGTH] = "";
    const ResultCode code = _CalcPreRadFactor(raw, instrument, calibration, output);
    Append(line, "preRadFactor %s rc=%d", label, (int)code);
    Emit(line);
    EmitValues(label, "preRadFactor1", output->preRadFactor1, SPEKTREL_GRID_POINTS);
    EmitValues(label, "preRadFactor2", output->preRadFactor2, SPEKTREL_GRID_POINTS);
    EmitValues(label, "reference1", output->reference1, SPEKTREL_GRID_POINTS);
    EmitValues(label, "reference2", output->reference2, SPEKTREL_GRID_POINTS);
    EmitValues(label, "measuredConditions1", &calibration->measuredConditions1.cond0, 3);
    EmitValues(label, "measuredConditions2", &calibration->measuredConditions2.cond0, 3);
    EmitValues(label, "compensatedOffset1", calibration->compensatedOffset1, SPEKTREL_PIXELS);
    EmitValues(label, "compensatedOffset2", calibration->compensatedOffset2, SPEKTREL_PIXELS);
}

static void VirRadianceFactorLine(const char* label, const PreRadFactorResult* input,
                                  int32_t illuminant) {
    char line[TABLE_LINE_LENGTH] = "";
    float radianceFactor[SPEKTREL_SPECTRUM_BANDS];
    ResultCode code;
    int i;
    for (i = 0; i < SPEKTREL_SPECTRUM_BANDS; ++i) radianceFactor[i] = 777.0f;
    code = _CalcVirRadianceFactor(input, radianceFactor, illuminant);
    Append(line, "virRadianceFactor %s illuminant=%d rc=%d", label, (int)illuminant, (int)code);
    AppendValues(line, radianceFactor, SPEKTREL_SPECTRUM_BANDS);
    Emit(line);
}

static void VirRadianceFactorTable(const char* label, const PreRadFactorResult* input) {
    static const int32_t illuminants[] = {0,  1,  2,  3,  4,  5,   6,   7,   8,   9,   10, 11,
                                          12, 13, 14, 22, 23, 160, 161, 240, 241, 255, -1};
    size_t k;
    for (k = 0; k < sizeof illuminants / sizeof illuminants[0]; ++k) {
        VirRadianceFactorLine(label, input, illuminants[k]);
    }
}

int main(int argc, char** argv) {
    static RawSignalRecord raw;
    static InstrumentRecord instrument;
    static CalibrationData calibration;
    static PreRadFactorResult measured;
    static PreRadFactorResult synthetic;
    IlluminantSpd userIlluminant;
    float spectrum[SPEKTREL_SPECTRUM_BANDS];
    char line[TABLE_LINE_LENGTH] = "";
    int k;

    if (argc > 2) {
        fprintf(stderr, "usage: output_table [EXPECTED]\n");
        return 2;
    }
    if (argc == 2) {
        expectedTable = fopen(argv[1], "r");
        if (expectedTable == NULL) {
            fprintf(stderr, "cannot open %s\n", argv[1]);
            return 2;
        }
    }

    for (k = 0; k < SPEKTREL_GRID_POINTS; ++k) {
        const float point = (float)k;
        synthetic.preRadFactor1[k] = 0.5f + 0.01f * point;
        synthetic.preRadFactor2[k] = 0.6f - 0.005f * point;
        synthetic.reference1[k] = 40.0f + 2.0f * point;
        synthetic.reference2[k] = 100.0f - 1.5f * point;
    }

    /* Before anything is loaded or registered: the empty registry and the
     * all-zero user illuminant. */
    VirRadianceFactorLine("synthetic-unloaded", &synthetic, SPEKTREL_ILLUMINANT_D65);
    MakeSpectrum(2, spectrum);
    ColorLine("ramp-unregistered", spectrum, COLOR_XYZ, 0, SPEKTREL_ILLUMINANT_USER);
    ColorLine("ramp-unregistered", spectrum, COLOR_LAB, 1, SPEKTREL_ILLUMINANT_USER);

    Append(line, "loadIlluminantTable rc=%d", (int)_LoadIlluminantTable());
    Emit(line);
    _SetVfsThreshold(1.0f);

    MakeUserIlluminant(&userIlluminant, 13);
    line[0] = '\0';
    Append(line, "regUserIlluminant id=13 rc=%d", (int)_RegUserIlluminant(&userIlluminant));
    Emit(line);
    MakeUserIlluminant(&userIlluminant, SPEKTREL_ILLUMINANT_USER);
    line[0] = '\0';
    Append(line, "regUserIlluminant id=14 rc=%d", (int)_RegUserIlluminant(&userIlluminant));
    Emit(line);

    ColorTable();
    DensityTable();
    IndexTable();
    DeltaETable();

    MakeMeasurement(&raw, &instrument, &calibration);
    PreRadFactorCase("measurement", &raw, &instrument, &calibration, &measured);
    VirRadianceFactorTable("measured", &measured);
    VirRadianceFactorTable("synthetic", &synthetic);
    {
        static PreRadFactorResult failed;
        calibration.flags = 0x1;
        PreRadFactorCase("flags-0x1", &raw, &instrument, &calibration, &failed);
        calibration.flags = 0x5;
        calibration.bandIndex[2] = 5;
        PreRadFactorCase("band-order", &raw, &instrument, &calibration, &failed);
        calibration.bandIndex[2] = 100;
        raw.signal2.conditions[1] = 11200.0f;
        PreRadFactorCase("second-condition", &raw, &instrument, &calibration, &failed);
    }

    if (expectedTable != NULL) {
        char extra[TABLE_LINE_LENGTH];
        if (fgets(extra, sizeof extra, expectedTable) != NULL) {
            ++differingLines;
            printf("the expected table goes on after line %ld: %s", lineNumber, extra);
        }
        fclose(expectedTable);
        printf("output table: %ld lines, %ld differ\n", lineNumber, differingLines);
        return differingLines == 0 ? 0 : 1;
    }
    return 0;
}
