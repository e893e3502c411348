/* The binary interface as a C99 host compiles against it: the size and every
 * documented byte position of each record, measured at run time, and every
 * export called through the shared library, once with valid arguments and
 * once with each pointer that the export must refuse set to null. */
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "spektrel.h"

/* Running tally of mismatches. CheckNumber and CheckCode add to it instead of stopping, so one run
   prints every difference, and main turns any count above zero into exit status 1. */
static int failures = 0;

/* Counts a size, offset or value that differs from the documented one. */
static void CheckNumber(const char* what, unsigned long actual, unsigned long documented) {
    if (actual != documented) {
        fprintf(stderr, "%s: %lu, documented %lu\n", what, actual, documented);
        ++failures;
    }
}

/* Counts a result code that differs from the one the call must give. */
static void CheckCode(const char* call, ResultCode actual, ResultCode expected) {
    if (actual != expected) {
        /* The casts to long make the arguments match %ld whatever integer type stands behind
           ResultCode. */
        fprintf(stderr, "%s: code %ld, expected %ld\n", call, (long)actual, (long)expected);
        ++failures;
    }
}

/* The type is used twice, once as text and once to measure it: SIZE(LabColor, 12) passes
   "sizeof(LabColor)", the measured size and 12, so a mismatch names its record without a
   hand-written message. */
#define SIZE(type, bytes) CheckNumber("sizeof(" #type ")", (unsigned long)sizeof(type), bytes)
/* The field may carry a constant index, as in linearCoefficients[1], because offsetof accepts it;
   the index then also appears in the printed text. */
#define OFFSET(type, field, byte) \
    CheckNumber("offsetof(" #type ", " #field ")", (unsigned long)offsetof(type, field), byte)

/* Every record size and documented byte position. */
static void CheckLayouts(void) {
    /* 36 bands of four bytes each make 144. */
    SIZE(Spectrum36, 144);
    SIZE(ResultCode, 4);
    /* With power starting at byte 4, 388 bytes remain, which is room for 97 four-byte samples. */
    SIZE(IlluminantSpd, 392);
    OFFSET(IlluminantSpd, power, 4);
    SIZE(ColorRequest, 24);
    OFFSET(ColorRequest, observer, 4);
    OFFSET(ColorRequest, illuminant, 8);
    OFFSET(ColorRequest, value1, 12);
    OFFSET(ColorRequest, value2, 16);
    OFFSET(ColorRequest, value3, 20);
    /* The fields checked here start at byte 4, so bytes 0 to 3 belong to observerOrBrightness. If
       that field grew beyond four bytes, all three offsets below would move. */
    SIZE(IndexRequest, 16);
    OFFSET(IndexRequest, illuminant, 4);
    OFFSET(IndexRequest, whiteness, 8);
    OFFSET(IndexRequest, tint, 12);
    SIZE(LabColor, 12);
    OFFSET(LabColor, a, 4);
    OFFSET(LabColor, b, 8);
    SIZE(DeltaEFactors, 12);
    OFFSET(DeltaEFactors, kC, 4);
    OFFSET(DeltaEFactors, kH, 8);
    SIZE(DeltaEResult, 16);
    OFFSET(DeltaEResult, dL, 4);
    OFFSET(DeltaEResult, da, 8);
    OFFSET(DeltaEResult, db, 12);
    SIZE(DensityResult, 16);
    OFFSET(DensityResult, green, 4);
    OFFSET(DensityResult, blue, 8);
    OFFSET(DensityResult, visual, 12);
    /* The reserved part starts at 12 in a 20-byte record, so it takes 8 bytes. CalibrationData
       embeds four of these records 20 bytes apart, so a change of size here also shifts the
       offsets behind them there. */
    SIZE(ConditionSet, 20);
    OFFSET(ConditionSet, cond1, 4);
    OFFSET(ConditionSet, cond2, 8);
    OFFSET(ConditionSet, reserved, 12);
    /* The pixels fill the first 512 bytes (128 floats), the conditions take 12 bytes for three
       floats, and one four-byte reserved word ends the block at 528. */
    SIZE(RawSignalBlock, 528);
    OFFSET(RawSignalBlock, conditions, 512);
    OFFSET(RawSignalBlock, reserved, 524);
    /* Three blocks of 528 bytes follow each other without a gap: the dark block at 0, signal1 at
       528 and signal2 at 1056, ending at 1584. */
    SIZE(RawSignalRecord, 1584);
    OFFSET(RawSignalRecord, signal1, 528);
    OFFSET(RawSignalRecord, signal2, 1056);
    SIZE(InstrumentRecord, 42264);
    OFFSET(InstrumentRecord, driftScale, 36);
    OFFSET(InstrumentRecord, pixelWavelength, 224);
    /* Checking each row start pins the row length as well as the array start: the rows lie 512
       bytes apart (128 floats), and the fourth linear row ends at 5372 + 512 = 5884, exactly where
       the cubic rows begin. */
    OFFSET(InstrumentRecord, linearCoefficients, 3836);
    OFFSET(InstrumentRecord, linearCoefficients[1], 4348);
    OFFSET(InstrumentRecord, linearCoefficients[2], 4860);
    OFFSET(InstrumentRecord, linearCoefficients[3], 5372);
    OFFSET(InstrumentRecord, cubicCoefficients, 5884);
    OFFSET(InstrumentRecord, cubicCoefficients[1], 6396);
    OFFSET(InstrumentRecord, cubicCoefficients[2], 6908);
    OFFSET(InstrumentRecord, cubicCoefficients[3], 7420);
    OFFSET(InstrumentRecord, driftReference, 7944);
    OFFSET(InstrumentRecord, pixelGain, 8980);
    /* The matrix runs to the end of the record: 42264 - 9496 = 32768 bytes, or 128 rows of 64
       floats. This is the row length that MakeMeasurement relies on when it indexes the matrix. */
    OFFSET(InstrumentRecord, interleaveMatrix, 9496);
    SIZE(CalibrationData, 9360);
    OFFSET(CalibrationData, bandIndex, 4);
    OFFSET(CalibrationData, wavelengthOffset, 20);
    OFFSET(CalibrationData, wavelengthShift, 24);
    OFFSET(CalibrationData, referenceSignal1, 4140);
    OFFSET(CalibrationData, referenceSignal2, 4652);
    /* The four condition sets sit back to back, 20 bytes apart from 5184 to 5244, and
       bandCoefficient1 follows directly at 5264. */
    OFFSET(CalibrationData, referenceConditions1, 5184);
    OFFSET(CalibrationData, referenceConditions2, 5204);
    OFFSET(CalibrationData, measuredConditions1, 5224);
    OFFSET(CalibrationData, measuredConditions2, 5244);
    OFFSET(CalibrationData, bandCoefficient1, 5264);
    OFFSET(CalibrationData, bandCoefficient2, 5776);
    OFFSET(CalibrationData, driftCoefficient, 6288);
    OFFSET(CalibrationData, signalOffset1, 6800);
    OFFSET(CalibrationData, signalOffset2, 7312);
    OFFSET(CalibrationData, compensatedOffset1, 8336);
    /* The last array starts at 8848 and its 512 bytes end at 9360, the size of the record, so
       nothing may be appended without changing that size. */
    OFFSET(CalibrationData, compensatedOffset2, 8848);
    /* Four arrays of 38 grid points at four bytes each: 152 bytes per array, 608 in all. */
    SIZE(PreRadFactorResult, 608);
    OFFSET(PreRadFactorResult, preRadFactor2, 152);
    OFFSET(PreRadFactorResult, reference1, 304);
    OFFSET(PreRadFactorResult, reference2, 456);
}

/* The result codes and selectors are numbers the host stores and compares. */
static void CheckNumbers(void) {
    CheckNumber("RESULT_OK", RESULT_OK, 0);
    /* The codes checked here have gaps (104 is followed by 106, then 109), so each is compared
       with a literal. An enumerator inserted without an explicit value could otherwise shift the
       ones after it unnoticed. */
    CheckNumber("CALIB_ERR_SIGNAL_COPY", CALIB_ERR_SIGNAL_COPY, 103);
    CheckNumber("CALIB_ERR_ILLUMINANT", CALIB_ERR_ILLUMINANT, 104);
    CheckNumber("CALIB_ERR_CALIBRATION_FLAGS", CALIB_ERR_CALIBRATION_FLAGS, 106);
    CheckNumber("CALIB_ERR_OUTPUT", CALIB_ERR_OUTPUT, 109);
    CheckNumber("CALIB_ERR_DARK_SUBTRACTION", CALIB_ERR_DARK_SUBTRACTION, 119);
    CheckNumber("CALIB_ERR_DIFFERENCE_BAND", CALIB_ERR_DIFFERENCE_BAND, 120);
    CheckNumber("CALIB_ERR_REFERENCE_COMPENSATION", CALIB_ERR_REFERENCE_COMPENSATION, 123);
    CheckNumber("CALIB_ERR_RATIO", CALIB_ERR_RATIO, 124);
    CheckNumber("CALIB_ERR_FLUORESCENCE", CALIB_ERR_FLUORESCENCE, 126);
    CheckNumber("CALCOLOR_ERR_CALCULATION", CALCOLOR_ERR_CALCULATION, 201);
    CheckNumber("CALCOLOR_ERR_ARGUMENT", CALCOLOR_ERR_ARGUMENT, 204);
    CheckNumber("CALCOLOR_ERR_DENSITY", CALCOLOR_ERR_DENSITY, 207);
    CheckNumber("CALCOLOR_ERR_CONVERSION", CALCOLOR_ERR_CONVERSION, 208);
    CheckNumber("CALCOLOR_ERR_INDEX", CALCOLOR_ERR_INDEX, 209);
    CheckNumber("CALCOLOR_ERR_UNSUPPORTED", CALCOLOR_ERR_UNSUPPORTED, 212);
    CheckNumber("SPEKTREL_ILLUMINANT_USER", SPEKTREL_ILLUMINANT_USER, 14);
    CheckNumber("SPEKTREL_ILLUMINANT_A_UV_CUT", SPEKTREL_ILLUMINANT_A_UV_CUT, 160);
    CheckNumber("SPEKTREL_ILLUMINANT_LIGHT_SOURCE", SPEKTREL_ILLUMINANT_LIGHT_SOURCE, 240);
    CheckNumber("SPEKTREL_ILLUMINANT_END", SPEKTREL_ILLUMINANT_END, 255);
    CheckNumber("COLOR_CCT", COLOR_CCT, 6);
    CheckNumber("DELTA_E_CIE76_ALT", DELTA_E_CIE76_ALT, 4);
    CheckNumber("INDEX_BRIGHTNESS_ALT", INDEX_BRIGHTNESS_ALT, 2);
    CheckNumber("DENSITY_STATUS_4", DENSITY_STATUS_4, 4);
}

/* Large records in static storage, as a host keeps them. */
static RawSignalRecord raw;
static InstrumentRecord instrument;
static CalibrationData calibration;

/* A measurement that runs through the whole pipeline: even pixel spacing
 * from 350 nm, unit gain, the identity interleave, references of 1000. */
static void MakeMeasurement(void) {
    int i;
    /* Clearing comes first because the loop fills only some fields. The dark block, the linear
       rows, the first three cubic rows and the signal offsets depend on these calls for their
       zeros. */
    memset(&raw, 0, sizeof raw);
    memset(&instrument, 0, sizeof instrument);
    memset(&calibration, 0, sizeof calibration);
    for (i = 0; i < SPEKTREL_PIXELS; ++i) {
        /* The last pixel, 127, lies at 350 + 3.1 * 127 = 743.7 nm, so the pixels reach past both
           ends of the 360 to 730 nm grid. */
        instrument.pixelWavelength[i] = 350.0f + 3.1f * (float)i;
        instrument.cubicCoefficients[3][i] = 1.0f;
        instrument.pixelGain[i] = 1.0f;
        /* Two neighbouring pixels share a column: pixels 0 and 1 both use column 0, and pixels 126
           and 127 both use column 63. The largest index is 127 * 64 + 63 = 8191, the last element
           of the matrix. */
        instrument.interleaveMatrix[i * 64 + i / 2] = 1.0f;
        calibration.referenceSignal1[i] = 1000.0f;
        /* The second reference is nine tenths of the first, and so is the second raw signal (0.45
           against 0.5). Both signals therefore stand in the same ratio to their references. */
        calibration.referenceSignal2[i] = 900.0f;
        raw.signal1.pixels[i] = 0.5f;
        raw.signal2.pixels[i] = 0.45f;
    }
    calibration.flags = 0x5;
    calibration.bandIndex[0] = 2;
    calibration.bandIndex[1] = 6;
    calibration.bandIndex[2] = 100;
    calibration.bandIndex[3] = 127;
    calibration.referenceConditions1.cond1 = 11000.0f;
    calibration.referenceConditions1.cond2 = 11000.0f;
    /* Struct assignment copies the whole record, including the reserved words that memset cleared. */
    calibration.referenceConditions2 = calibration.referenceConditions1;
    /* Elements 1 and 2 of both signal blocks get the same 11000 as the reference conditions, so
       measurement and reference agree in them. Element 0 stays zero. */
    raw.signal1.conditions[1] = 11000.0f;
    raw.signal1.conditions[2] = 11000.0f;
    raw.signal2.conditions[1] = 11000.0f;
    raw.signal2.conditions[2] = 11000.0f;
}

/* Each export once with valid arguments and once per pointer it must refuse. */
static void CallEveryExport(void) {
    float white[SPEKTREL_SPECTRUM_BANDS];
    float radianceFactor[SPEKTREL_SPECTRUM_BANDS];
    IlluminantSpd user;
    ColorRequest color = {COLOR_LAB, OBSERVER_10_DEGREE, SPEKTREL_ILLUMINANT_D65, 0.0f, 0.0f, 0.0f};
    IndexRequest index;
    DensityResult densities;
    /* The two colours are only material for the call here; CallEveryExport looks at the result
       code and does not read the computed difference. */
    LabColor sample = {50.0f, 2.6772f, -79.7751f};
    LabColor reference = {50.0f, 0.0f, -82.7485f};
    DeltaEFactors factors = {1.0f, 1.0f, 1.0f};
    DeltaEResult difference;
    PreRadFactorResult preRadFactor;
    int i;

    for (i = 0; i < SPEKTREL_SPECTRUM_BANDS; ++i) white[i] = 1.0f;
    /* This must precede the first _CalcPreRadFactor call, which reads all three records and also
       writes into the calibration record. */
    MakeMeasurement();

    /* The registry is empty in a new process: every id is unknown. */
    CheckCode("_CalcPreRadFactor", _CalcPreRadFactor(&raw, &instrument, &calibration, &preRadFactor),
              RESULT_OK);
    /* Its place in the sequence matters: preRadFactor has just been filled, so the input is valid,
       and the table is not loaded yet, so the unknown id is what gives the code. Moving the load
       above this call would make it succeed. */
    CheckCode("_CalcVirRadianceFactor before loading",
              _CalcVirRadianceFactor(&preRadFactor, radianceFactor, SPEKTREL_ILLUMINANT_D65),
              CALIB_ERR_ILLUMINANT);
    CheckCode("_LoadIlluminantTable", _LoadIlluminantTable(), RESULT_OK);
    CheckCode("_CalcVirRadianceFactor",
              _CalcVirRadianceFactor(&preRadFactor, radianceFactor, SPEKTREL_ILLUMINANT_D65), RESULT_OK);
    /* D65 is registered by now, since the call above succeeded with it, so the missing pointer is
       what is refused. This export answers a null pointer with its own code, 126, and not with the
       204 of the colour exports. */
    CheckCode("_CalcVirRadianceFactor(NULL input)",
              _CalcVirRadianceFactor(NULL, radianceFactor, SPEKTREL_ILLUMINANT_D65), CALIB_ERR_FLUORESCENCE);
    CheckCode("_CalcVirRadianceFactor(NULL output)",
              _CalcVirRadianceFactor(&preRadFactor, NULL, SPEKTREL_ILLUMINANT_D65), CALIB_ERR_FLUORESCENCE);

    CheckCode("_CalcPreRadFactor(NULL raw)",
              _CalcPreRadFactor(NULL, &instrument, &calibration, &preRadFactor), CALCOLOR_ERR_ARGUMENT);
    CheckCode("_CalcPreRadFactor(NULL instrument)",
              _CalcPreRadFactor(&raw, NULL, &calibration, &preRadFactor), CALCOLOR_ERR_ARGUMENT);
    CheckCode("_CalcPreRadFactor(NULL calibration)",
              _CalcPreRadFactor(&raw, &instrument, NULL, &preRadFactor), CALCOLOR_ERR_ARGUMENT);
    /* A missing output record has a code of its own, 109, while each missing input record gives
       204, so a host can tell the two apart. */
    CheckCode("_CalcPreRadFactor(NULL output)",
              _CalcPreRadFactor(&raw, &instrument, &calibration, NULL), CALIB_ERR_OUTPUT);

    /* The id must be the user slot, 14, for registration to succeed; the case after the null check
       changes nothing but the id. */
    user.id = SPEKTREL_ILLUMINANT_USER;
    for (i = 0; i < SPEKTREL_ILLUMINANT_SAMPLES; ++i) user.power[i] = 100.0f;
    CheckCode("_RegUserIlluminant", _RegUserIlluminant(&user), RESULT_OK);
    CheckCode("_RegUserIlluminant(NULL)", _RegUserIlluminant(NULL), CALCOLOR_ERR_ARGUMENT);
    /* The powers are still the accepted ones, so the refusal can only come from the id. It is
       reported as unsupported (212), distinct from the 204 for a null pointer. */
    user.id = SPEKTREL_ILLUMINANT_F12;
    CheckCode("_RegUserIlluminant(id 13)", _RegUserIlluminant(&user), CALCOLOR_ERR_UNSUPPORTED);

    /* No code is checked for this call; it shows that the export links and returns. */
    _SetVfsThreshold(0.01f);

    CheckCode("_SpectrumToColor", _SpectrumToColor(white, &color), RESULT_OK);
    CheckCode("_SpectrumToColor(NULL spectrum)", _SpectrumToColor(NULL, &color), CALCOLOR_ERR_ARGUMENT);
    CheckCode("_SpectrumToColor(NULL request)", _SpectrumToColor(white, NULL), CALCOLOR_ERR_ARGUMENT);

    CheckCode("_SpectrumToDensity", _SpectrumToDensity(white, &densities, DENSITY_STATUS_0), RESULT_OK);
    CheckCode("_SpectrumToDensity(NULL spectrum)",
              _SpectrumToDensity(NULL, &densities, DENSITY_STATUS_0), CALCOLOR_ERR_ARGUMENT);
    CheckCode("_SpectrumToDensity(NULL densities)",
              _SpectrumToDensity(white, NULL, DENSITY_STATUS_0), CALCOLOR_ERR_ARGUMENT);

    /* The brightness call runs on a request of zeros, without a chosen observer or illuminant. */
    memset(&index, 0, sizeof index);
    CheckCode("_SpectrumToIndex(brightness)", _SpectrumToIndex(white, &index, INDEX_BRIGHTNESS),
              RESULT_OK);
    /* The observer lies inside observerOrBrightness, in the first word of the request, so it is
       set after the brightness call to replace whatever that call left there. The whiteness call
       then gets both an observer and an illuminant. */
    index.observerOrBrightness.observer = OBSERVER_10_DEGREE;
    index.illuminant = SPEKTREL_ILLUMINANT_D65;
    CheckCode("_SpectrumToIndex(whiteness)", _SpectrumToIndex(white, &index, INDEX_WHITENESS_TINT),
              RESULT_OK);
    CheckCode("_SpectrumToIndex(NULL spectrum)", _SpectrumToIndex(NULL, &index, INDEX_BRIGHTNESS),
              CALCOLOR_ERR_ARGUMENT);
    CheckCode("_SpectrumToIndex(NULL request)", _SpectrumToIndex(white, NULL, INDEX_BRIGHTNESS),
              CALCOLOR_ERR_ARGUMENT);

    /* The result comes first in this export, before the inputs. In the four calls that follow, one
       pointer at a time is null and the others stay valid, so each refusal belongs to a single
       argument. */
    CheckCode("_CalcDeltaE",
              _CalcDeltaE(&difference, &sample, &reference, DELTA_E_CIEDE2000, &factors), RESULT_OK);
    CheckCode("_CalcDeltaE(NULL result)",
              _CalcDeltaE(NULL, &sample, &reference, DELTA_E_CIEDE2000, &factors),
              CALCOLOR_ERR_ARGUMENT);
    CheckCode("_CalcDeltaE(NULL sample)",
              _CalcDeltaE(&difference, NULL, &reference, DELTA_E_CIEDE2000, &factors),
              CALCOLOR_ERR_ARGUMENT);
    CheckCode("_CalcDeltaE(NULL reference)",
              _CalcDeltaE(&difference, &sample, NULL, DELTA_E_CIEDE2000, &factors),
              CALCOLOR_ERR_ARGUMENT);
    /* The weighting factors are a required argument for CIEDE2000, the one formula used here; null
       does not stand for default factors of 1. */
    CheckCode("_CalcDeltaE(NULL factors)",
              _CalcDeltaE(&difference, &sample, &reference, DELTA_E_CIEDE2000, NULL),
              CALCOLOR_ERR_ARGUMENT);
}

int main(void) {
    /* The three groups run in turn even if an earlier one found differences, so a layout mismatch
       printed first can help to explain wrong codes from the calls after it. */
    CheckLayouts();
    CheckNumbers();
    CallEveryExport();
    if (failures != 0) {
        fprintf(stderr, "%d differences from the documented interface\n", failures);
        return 1;
    }
    /* The number of exports is plain text and is not counted, so it has to be changed by hand
       together with CallEveryExport. */
    printf("interface as documented: record layouts, codes, nine exports\n");
    return 0;
}
