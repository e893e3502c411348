/*
 * Computes closed-form, deterministic test data and writes it into records the caller owns; there
 * is no shared state and no randomness, so equal arguments give equal records. The small setters
 * each fill one table or group of values, and SetPlausibleMeasurement combines them with its own
 * per-pixel formulas. It works from the instrument to the calibration and then to the raw
 * readings, because the readings are computed from the calibration references.
 * DispersedPixelWavelength is an alternative wavelength table that SetPlausibleMeasurement does
 * not use.
 */
#include "support/synthetic_instrument.h"

#include "pipeline/instrument_model.h"

#include <cmath>

namespace spektrel_support {
namespace {

constexpr int kPixels = SPEKTREL_PIXELS;
// Half the pixel count, since a row stores weights only for pixels of its own parity.
constexpr int kInterleaveColumns = SPEKTREL_PIXELS / 2;

}  // namespace

// first + step * pixel + curvature * pixel * pixel.
double DispersedPixelWavelength(int pixel, double first, double step, double curvature) {
    return first + step * pixel + curvature * pixel * pixel;
}

// 350 + 3.07 i + 1.5 sin(0.37 i), rounded to single.
float RipplePixelWavelength(int pixel) {
    // The ripple changes the 3.07 nm spacing by at most about 0.55 nm, so neighbours stay at least
    // 2.5 nm apart. A larger amplitude or frequency could break the strictly increasing order.
    return static_cast<float>(350.0 + 3.07 * pixel + 1.5 * std::sin(0.37 * pixel));
}

// Row by row: the own pixel, its neighbours of the same parity, zeros.
void SetNeighbourInterleave(InstrumentRecord& instrument, double centre, double centrePerNeighbour,
                            double neighbour) {
    for (int row = 0; row < kPixels; ++row) {
        float* weights = instrument.interleaveMatrix + row * kInterleaveColumns;
        // Column c of a row stands for pixel 2c plus the row's parity: row 5 has own column 2, and
        // its neighbours in columns 1 and 3 are pixels 3 and 7.
        const int own = row / 2;
        const bool hasBelow = own > 0;
        const bool hasAbove = own < kInterleaveColumns - 1;
        // Clearing comes first, as the weights set below overwrite some of these zeros.
        for (int column = 0; column < kInterleaveColumns; ++column) weights[column] = 0.0f;
        // Rows 0, 1, 126 and 127 have one neighbour, the others two. With centrePerNeighbour =
        // -neighbour every row therefore sums to centre, up to rounding.
        weights[own] =
            static_cast<float>(centre + centrePerNeighbour * ((hasBelow ? 1 : 0) + (hasAbove ? 1 : 0)));
        if (hasBelow) weights[own - 1] = static_cast<float>(neighbour);
        if (hasAbove) weights[own + 1] = static_cast<float>(neighbour);
    }
}

void SetConditions(ConditionSet& set, float cond0, float cond1, float cond2) {
    set.cond0 = cond0;
    set.cond1 = cond1;
    set.cond2 = cond2;
}

void SetBlockConditions(RawSignalBlock& block, float cond0, float cond1, float cond2) {
    block.conditions[0] = cond0;
    block.conditions[1] = cond1;
    block.conditions[2] = cond2;
}

void SetBandIndex(CalibrationData& calibration, int i0, int i1, int i2, int i3) {
    calibration.bandIndex[0] = i0;
    calibration.bandIndex[1] = i1;
    calibration.bandIndex[2] = i2;
    calibration.bandIndex[3] = i3;
}

// Instrument, calibration, then the readings made from the references.
void SetPlausibleMeasurement(MeasurementRecords& records) {
    InstrumentRecord& instrument = records.instrument;
    instrument.driftScale = 0.002f;
    instrument.driftReference = 25.0f;
    for (int i = 0; i < kPixels; ++i) {
        instrument.pixelWavelength[i] = RipplePixelWavelength(i);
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
    // K3[0] holds the cond0 at which the K3 row was characterised.
    instrument.linearCoefficients[3][0] = 24.0f;
    // Weight 1 on the own pixel and 0 elsewhere, so mixing leaves finite pixels unchanged.
    SetNeighbourInterleave(instrument, 1.0, 0.0, 0.0);

    CalibrationData& calibration = records.calibration;
    calibration.flags = 0x5;
    SetBandIndex(calibration, 2, 6, 100, 127);
    calibration.wavelengthOffset = 0.3f;
    calibration.wavelengthShift = -0.1f;
    for (int i = 0; i < kPixels; ++i) {
        const float reference = static_cast<float>(800.0 + 200.0 * std::sin(i / 40.0));
        calibration.referenceSignal1[i] = reference;
        calibration.referenceSignal2[i] = 0.9f * reference;
        calibration.bandCoefficient1[i] = 1e-3f;
        calibration.bandCoefficient2[i] = 2e-3f;
        // Keeps the drift divisor close to 1: at cond0 = 26 it is 0.05 * (26 - 25) * 0.002 + 1 =
        // 1.0001.
        calibration.driftCoefficient[i] = 0.05f;
        calibration.signalOffset1[i] = 0.01f;
        calibration.signalOffset2[i] = 0.012f;
    }
    SetConditions(calibration.referenceConditions1, 25.0f, 11050.0f, 10980.0f);
    SetConditions(calibration.referenceConditions2, 25.5f, 11040.0f, 10990.0f);

    RawSignalRecord& raw = records.raw;
    for (int i = 0; i < kPixels; ++i) {
        raw.dark.pixels[i] = 0.05f + 0.0001f * static_cast<float>(i);
        // Adding the dark value, set just before, means that subtracting it again leaves about 0.8
        // of the scaled reference.
        raw.signal1.pixels[i] = raw.dark.pixels[i] + 0.8f * calibration.referenceSignal1[i] / spektrel::kReferenceScale;
        raw.signal2.pixels[i] = raw.dark.pixels[i] + 0.85f * calibration.referenceSignal2[i] / spektrel::kReferenceScale;
    }
    SetBlockConditions(raw.dark, 24.0f, spektrel::kConditionOrigin, spektrel::kConditionOrigin);
    SetBlockConditions(raw.signal1, 26.0f, 11060.0f, 10975.0f);
    SetBlockConditions(raw.signal2, 26.2f, 11055.0f, 10985.0f);
}

}  // namespace spektrel_support
