/* A host's walk-through: one measurement of a synthetic instrument from its
 * raw readings to CIELAB, through the four calls every host makes.
 *
 *   1. _LoadIlluminantTable     once after loading
 *   2. _CalcPreRadFactor        raw readings -> pre-radiance factors
 *   3. _CalcVirRadianceFactor   -> radiance factor under D65
 *   4. _SpectrumToColor         -> CIELAB, D65, 10 degree observer
 *
 * The instrument is deliberately neutral (no condition dependence, no drift,
 * no offsets, unit gain, no wavelength displacement), so the pre-radiance
 * factors must reproduce the reflectance the readings were made from; the
 * program checks that and exits with 1 if any step fails. */
#include <math.h>
#include <stdio.h>

#include "spektrel.h"

/* The host owns the records and keeps them for the instrument's lifetime.
 * They are large (the instrument record alone is 42264 bytes), so they live
 * in static storage here; the library keeps no pointer after a call. */
static RawSignalRecord raw;
static InstrumentRecord instrument;
static CalibrationData calibration;
static PreRadFactorResult preRadFactors;

/* Nominal wavelength of a pixel: about 3 nm per pixel from 350 to 740 nm,
 * slightly wider towards the red, as a grating spectrometer spreads it. */
static float PixelWavelength(int pixel) {
    return 350.0f + 3.0f * (float)pixel + 0.00055f * (float)(pixel * pixel);
}

/* The sample: a yellow paint, reflectance factor on the scale where 1.0 is
 * the perfect diffuser. */
static float SampleReflectance(float wavelength) {
    return 0.08f + 0.72f / (1.0f + expf(-(wavelength - 510.0f) / 18.0f));
}

/* Under condition 2 the illumination reaches into the ultraviolet and the
 * sample's brightener adds a little blue emission to what it reflects. */
static float SampleUnderCondition2(float wavelength) {
    const float distance = (wavelength - 440.0f) / 20.0f;
    return SampleReflectance(wavelength) + 0.04f * expf(-distance * distance);
}

/* Relative power the reference tile returns to each pixel: for condition 1
 * a tungsten-like lamp behind an ultraviolet-cut filter, for condition 2 the
 * bare lamp. Always positive, as a reference signal must be. */
static float LampSignal(float wavelength) {
    return 300.0f + 2.5f * (wavelength - 350.0f);
}
static float UltravioletCut(float wavelength) {
    return 1.0f / (1.0f + expf(-(wavelength - 400.0f) / 8.0f));
}

static void SetConditions(ConditionSet* set, float cond0, float cond1, float cond2) {
    set->cond0 = cond0;
    set->cond1 = cond1;
    set->cond2 = cond2;
}

static void SetReadingConditions(RawSignalBlock* block, float cond0, float cond1, float cond2) {
    block->conditions[0] = cond0;
    block->conditions[1] = cond1;
    block->conditions[2] = cond2;
}

/* The instrument's characterisation record. Only the fields the library
 * reads are set; the host's own regions stay as they are. */
static void DescribeInstrument(void) {
    int pixel;
    int row;
    instrument.driftScale = 0.001f;
    instrument.driftReference = 25.0f;
    for (pixel = 0; pixel < SPEKTREL_PIXELS; ++pixel) {
        instrument.pixelWavelength[pixel] = PixelWavelength(pixel);
        /* Linear rows K0..K3 zero and cubic L3 = 1: both condition
         * polynomials are 1, so the references need no compensation. */
        for (row = 0; row < 4; ++row) {
            instrument.linearCoefficients[row][pixel] = 0.0f;
            instrument.cubicCoefficients[row][pixel] = row == 3 ? 1.0f : 0.0f;
        }
        instrument.pixelGain[pixel] = 1.0f;
    }
    /* Row r of the interleave matrix holds 1 in column r / 2: each output
     * pixel takes its own input pixel and nothing else. */
    for (row = 0; row < SPEKTREL_PIXELS; ++row) {
        int column;
        for (column = 0; column < 64; ++column) {
            instrument.interleaveMatrix[row * 64 + column] = column == row / 2 ? 1.0f : 0.0f;
        }
    }
}

/* The calibration record as the host keeps it after calibrating on the
 * reference tile. */
static void DescribeCalibration(void) {
    int pixel;
    calibration.flags = 0x5; /* both validity bits 0x1 and 0x4 */
    calibration.bandIndex[0] = 2;
    calibration.bandIndex[1] = 6;
    calibration.bandIndex[2] = 120;
    calibration.bandIndex[3] = 126;
    calibration.wavelengthOffset = 0.0f;
    calibration.wavelengthShift = 0.0f;
    for (pixel = 0; pixel < SPEKTREL_PIXELS; ++pixel) {
        const float wavelength = PixelWavelength(pixel);
        calibration.referenceSignal1[pixel] = LampSignal(wavelength) * UltravioletCut(wavelength);
        calibration.referenceSignal2[pixel] = LampSignal(wavelength);
        calibration.bandCoefficient1[pixel] = 0.0f;
        calibration.bandCoefficient2[pixel] = 0.0f;
        calibration.driftCoefficient[pixel] = 0.0f;
        calibration.signalOffset1[pixel] = 0.0f;
        calibration.signalOffset2[pixel] = 0.0f;
    }
    SetConditions(&calibration.referenceConditions1, 25.0f, 11020.0f, 10990.0f);
    SetConditions(&calibration.referenceConditions2, 25.0f, 11020.0f, 10990.0f);
}

/* Three raw readings of the sample. The library converts a dark-subtracted
 * reading into the reference domain by scaling it by 1000, so a reading of
 * reflectance times a thousandth of the reference signal is what the
 * sensor delivers for that reflectance. */
static void MeasureSample(void) {
    int pixel;
    for (pixel = 0; pixel < SPEKTREL_PIXELS; ++pixel) {
        const float wavelength = PixelWavelength(pixel);
        const float dark = 0.02f + 0.0001f * (float)pixel;
        raw.dark.pixels[pixel] = dark;
        raw.signal1.pixels[pixel] =
            dark + SampleReflectance(wavelength) * calibration.referenceSignal1[pixel] / 1000.0f;
        raw.signal2.pixels[pixel] =
            dark + SampleUnderCondition2(wavelength) * calibration.referenceSignal2[pixel] / 1000.0f;
    }
    SetReadingConditions(&raw.dark, 26.0f, 11030.0f, 10995.0f);
    SetReadingConditions(&raw.signal1, 26.0f, 11030.0f, 10995.0f);
    SetReadingConditions(&raw.signal2, 26.0f, 11030.0f, 10995.0f);
}

/* A host reports the call and the code; the result code tables of the
 * integration guide say what each code asks of it. */
static int Succeeded(const char* call, ResultCode code) {
    if (code != RESULT_OK) {
        fprintf(stderr, "%s failed with result code %d\n", call, (int)code);
        return 0;
    }
    return 1;
}

int main(void) {
    float radianceFactor[SPEKTREL_SPECTRUM_BANDS];
    ColorRequest request;
    int point;

    /* 1. Once after loading: the virtual radiance factor finds its
     *    illuminants through the registry this sets up. */
    if (!Succeeded("_LoadIlluminantTable", _LoadIlluminantTable())) return 1;

    DescribeInstrument();
    DescribeCalibration();
    MeasureSample();

    /* 2. Raw readings to pre-radiance factors on 360, 370, ..., 730 nm. The
     *    call also records the measured conditions and the compensated
     *    offsets in the calibration record. */
    if (!Succeeded("_CalcPreRadFactor",
                   _CalcPreRadFactor(&raw, &instrument, &calibration, &preRadFactors))) {
        return 1;
    }
    printf("  nm  condition 1  condition 2  reflectance\n");
    for (point = 4; point < SPEKTREL_GRID_POINTS; point += 6) {
        const float wavelength = 360.0f + 10.0f * (float)point;
        printf("%4.0f  %11.4f  %11.4f  %11.4f\n", wavelength, preRadFactors.preRadFactor1[point],
               preRadFactors.preRadFactor2[point], SampleReflectance(wavelength));
    }
    /* The neutral instrument must give back the reflectance it measured
     * (under condition 1, where the brightener is not excited). */
    for (point = 4; point < SPEKTREL_GRID_POINTS; ++point) {
        const float wavelength = 360.0f + 10.0f * (float)point;
        if (fabsf(preRadFactors.preRadFactor1[point] - SampleReflectance(wavelength)) > 0.01f) {
            fprintf(stderr, "pre-radiance factor at %.0f nm is %f\n", wavelength,
                    preRadFactors.preRadFactor1[point]);
            return 1;
        }
    }

    /* 3. The radiance factor the sample would show under D65, 380 to 730 nm:
     *    the layout of a Spectrum36. */
    if (!Succeeded("_CalcVirRadianceFactor",
                   _CalcVirRadianceFactor(&preRadFactors, radianceFactor, SPEKTREL_ILLUMINANT_D65))) {
        return 1;
    }
    printf("radiance factor under D65: 400 nm %.4f, 450 nm %.4f, 550 nm %.4f, 650 nm %.4f\n",
           radianceFactor[2], radianceFactor[7], radianceFactor[17], radianceFactor[27]);

    /* 4. CIELAB of that spectrum under D65 with the 10 degree observer. The
     *    library writes only value1..value3, and only on success. */
    request.colorSpace = COLOR_LAB;
    request.observer = OBSERVER_10_DEGREE;
    request.illuminant = SPEKTREL_ILLUMINANT_D65;
    request.value1 = request.value2 = request.value3 = 0.0f;
    if (!Succeeded("_SpectrumToColor", _SpectrumToColor(radianceFactor, &request))) return 1;
    printf("CIELAB (D65, 10 degree): L* %.2f  a* %.2f  b* %.2f\n", request.value1, request.value2,
           request.value3);
    return 0;
}
