// A measurement that runs through the whole raw signal pipeline: instrument
// and calibration records of a sensor whose pixels see about 350 to 740 nm,
// and three raw readings. The fuzz targets start from it and spoil parts of
// it, so that most inputs get past the early checks and reach the deep steps.
#ifndef SPEKTREL_FUZZ_PLAUSIBLE_MEASUREMENT_H
#define SPEKTREL_FUZZ_PLAUSIBLE_MEASUREMENT_H

#include <cmath>
#include <cstring>

#include "spektrel.h"

namespace spektrel_fuzz {

struct Measurement {
    RawSignalRecord raw;
    InstrumentRecord instrument;
    CalibrationData calibration;
};

// The three condition values of a raw block.
inline void SetConditionValues(float* conditions, float cond0, float cond1, float cond2) {
    conditions[0] = cond0;
    conditions[1] = cond1;
    conditions[2] = cond2;
}

// A measurement that succeeds. The host's own bytes (reserved regions) carry a pattern the library must
// neither need nor change.
inline void MakePlausibleMeasurement(Measurement& m) {
    std::memset(&m, 0x5A, sizeof m);
    const int pixels = SPEKTREL_PIXELS;

    InstrumentRecord& instrument = m.instrument;
    instrument.driftScale = 0.002f;
    instrument.driftReference = 25.0f;
    for (int i = 0; i < pixels; ++i) {
        // Unevenly spaced but strictly increasing, as a real sensor is.
        instrument.pixelWavelength[i] =
            static_cast<float>(350.0 + 3.07 * i + 1.5 * std::sin(0.37 * i));
        instrument.linearCoefficients[0][i] = 2e-5f;
        instrument.linearCoefficients[1][i] = 0.3f;
        instrument.linearCoefficients[2][i] = 1e-4f;
        instrument.linearCoefficients[3][i] = 1e-3f;
        instrument.cubicCoefficients[0][i] = 1e-9f;
        instrument.cubicCoefficients[1][i] = -2e-7f;
        instrument.cubicCoefficients[2][i] = 1e-4f;
        instrument.cubicCoefficients[3][i] = 0.7f + 0.001f * static_cast<float>(i);
        instrument.pixelGain[i] = 1.0f + 0.0005f * static_cast<float>(i - 64);
    }
    instrument.linearCoefficients[3][0] = 24.0f;  // cond0 at characterisation
    for (int row = 0; row < pixels; ++row) {
        for (int column = 0; column < 64; ++column) {
            instrument.interleaveMatrix[row * 64 + column] = column == row / 2 ? 1.0f : 0.0f;
        }
    }

    CalibrationData& calibration = m.calibration;
    calibration.flags = 0x5;
    const int32_t bands[4] = {2, 6, 100, 127};
    std::memcpy(calibration.bandIndex, bands, sizeof bands);
    calibration.wavelengthOffset = 0.3f;
    calibration.wavelengthShift = -0.1f;
    for (int i = 0; i < pixels; ++i) {
        const float reference = static_cast<float>(800.0 + 200.0 * std::sin(i / 40.0));
        calibration.referenceSignal1[i] = reference;
        calibration.referenceSignal2[i] = 0.9f * reference;
        calibration.bandCoefficient1[i] = 1e-3f;
        calibration.bandCoefficient2[i] = 2e-3f;
        calibration.driftCoefficient[i] = 0.05f;
        calibration.signalOffset1[i] = 0.01f;
        calibration.signalOffset2[i] = 0.012f;
    }
    calibration.referenceConditions1.cond0 = 25.0f;
    calibration.referenceConditions1.cond1 = 11050.0f;
    calibration.referenceConditions1.cond2 = 10980.0f;
    calibration.referenceConditions2.cond0 = 25.5f;
    calibration.referenceConditions2.cond1 = 11040.0f;
    calibration.referenceConditions2.cond2 = 10990.0f;

    RawSignalRecord& raw = m.raw;
    for (int i = 0; i < pixels; ++i) {
        raw.dark.pixels[i] = 0.05f + 0.0001f * static_cast<float>(i);
        raw.signal1.pixels[i] = raw.dark.pixels[i] + 0.8f * calibration.referenceSignal1[i] / 1000.0f;
        raw.signal2.pixels[i] = raw.dark.pixels[i] + 0.85f * calibration.referenceSignal2[i] / 1000.0f;
    }
    SetConditionValues(raw.dark.conditions, 24.0f, 11000.0f, 11000.0f);
    SetConditionValues(raw.signal1.conditions, 26.0f, 11060.0f, 10975.0f);
    SetConditionValues(raw.signal2.conditions, 26.2f, 11055.0f, 10985.0f);
}

// A pre-radiance factor result as the pipeline delivers one: a sample that
// fluoresces a little, and references shaped like the two illuminations.
inline void MakePlausiblePreRadFactor(PreRadFactorResult& result) {
    for (int k = 0; k < SPEKTREL_GRID_POINTS; ++k) {
        const double position = k / 37.0;
        result.preRadFactor1[k] = static_cast<float>(0.3 + 0.5 * position);
        result.preRadFactor2[k] = static_cast<float>(0.32 + 0.5 * position + 0.05 * std::sin(k * 0.4));
        result.reference1[k] = static_cast<float>(600.0 + 400.0 * position);
        result.reference2[k] = static_cast<float>(300.0 + 700.0 * position * position);
    }
}

}  // namespace spektrel_fuzz

#endif
