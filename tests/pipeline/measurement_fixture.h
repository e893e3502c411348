// A plausible measurement for the pipeline tests: an instrument record with
// uneven pixel wavelengths from about 350 to 740 nm, a calibration record and
// three raw readings. Every byte the library has no business with is filled
// with a recognisable pattern, so that tests can prove it stays untouched.
#ifndef SPEKTREL_TESTS_PIPELINE_MEASUREMENT_FIXTURE_H
#define SPEKTREL_TESTS_PIPELINE_MEASUREMENT_FIXTURE_H

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

#include "pipeline/pixel_array.h"
#include "spektrel.h"

namespace spektrel_test {

constexpr int kPixels = SPEKTREL_PIXELS;
constexpr unsigned char kHostPattern = 0xA5;

struct Measurement {
    RawSignalRecord raw;
    InstrumentRecord instrument;
    CalibrationData calibration;
    PreRadFactorResult output;
};

// Nominal wavelength of pixel i: about 3.07 nm per pixel with a ripple, so
// that the spacing is uneven but the table strictly increasing.
inline float PixelWavelength(int i) {
    return static_cast<float>(350.0 + 3.07 * i + 1.5 * std::sin(0.37 * i));
}

inline void SetConditions(ConditionSet& set, float cond0, float cond1, float cond2) {
    set.cond0 = cond0;
    set.cond1 = cond1;
    set.cond2 = cond2;
}

inline void SetBlockConditions(RawSignalBlock& block, float cond0, float cond1, float cond2) {
    block.conditions[0] = cond0;
    block.conditions[1] = cond1;
    block.conditions[2] = cond2;
}

inline void SetBandIndex(CalibrationData& calibration, int i0, int i1, int i2, int i3) {
    calibration.bandIndex[0] = i0;
    calibration.bandIndex[1] = i1;
    calibration.bandIndex[2] = i2;
    calibration.bandIndex[3] = i3;
}

// Fills every byte with the pattern, then sets the fields the library reads.
inline std::unique_ptr<Measurement> MakeMeasurement(unsigned char pattern = kHostPattern) {
    auto m = std::make_unique<Measurement>();
    std::memset(m.get(), pattern, sizeof(Measurement));

    InstrumentRecord& instrument = m->instrument;
    instrument.driftScale = 0.002f;
    instrument.driftReference = 25.0f;
    for (int i = 0; i < kPixels; ++i) {
        instrument.pixelWavelength[i] = PixelWavelength(i);
        instrument.linearCoefficients[0][i] = 2e-5f;
        instrument.linearCoefficients[1][i] = 0.3f;
        instrument.linearCoefficients[2][i] = 1e-4f;
        instrument.linearCoefficients[3][i] = 1e-3f;
        instrument.cubicCoefficients[0][i] = 1e-9f;
        instrument.cubicCoefficients[1][i] = -2e-7f;
        instrument.cubicCoefficients[2][i] = 1e-4f;
        instrument.cubicCoefficients[3][i] = 0.7f + 0.001f * i;
        instrument.pixelGain[i] = 1.0f + 0.0005f * (i - 64);
    }
    instrument.linearCoefficients[3][0] = 24.0f;  // cond0 at characterisation
    for (int r = 0; r < kPixels; ++r) {
        for (int column = 0; column < 64; ++column) {
            instrument.interleaveMatrix[r * 64 + column] = column == r / 2 ? 1.0f : 0.0f;
        }
    }

    CalibrationData& calibration = m->calibration;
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
        calibration.driftCoefficient[i] = 0.05f;
        calibration.signalOffset1[i] = 0.01f;
        calibration.signalOffset2[i] = 0.012f;
    }
    SetConditions(calibration.referenceConditions1, 25.0f, 11050.0f, 10980.0f);
    SetConditions(calibration.referenceConditions2, 25.5f, 11040.0f, 10990.0f);

    RawSignalRecord& raw = m->raw;
    for (int i = 0; i < kPixels; ++i) {
        raw.dark.pixels[i] = 0.05f + 0.0001f * i;
        raw.signal1.pixels[i] =
            raw.dark.pixels[i] + 0.8f * calibration.referenceSignal1[i] / 1000.0f;
        raw.signal2.pixels[i] =
            raw.dark.pixels[i] + 0.85f * calibration.referenceSignal2[i] / 1000.0f;
    }
    SetBlockConditions(raw.dark, 24.0f, 11000.0f, 11000.0f);
    SetBlockConditions(raw.signal1, 26.0f, 11060.0f, 10975.0f);
    SetBlockConditions(raw.signal2, 26.2f, 11055.0f, 10985.0f);
    return m;
}

// Takes away everything that moves the signal away from the plain ratio:
// conditions equal to those of the references, no drift, no offsets, unit
// gain, no displacement, no difference band, no dark.
inline void MakeNeutral(Measurement& m) {
    CalibrationData& calibration = m.calibration;
    calibration.wavelengthOffset = 0.0f;
    calibration.wavelengthShift = 0.0f;
    for (int i = 0; i < kPixels; ++i) {
        calibration.bandCoefficient1[i] = 0.0f;
        calibration.bandCoefficient2[i] = 0.0f;
        calibration.signalOffset1[i] = 0.0f;
        calibration.signalOffset2[i] = 0.0f;
        m.instrument.pixelGain[i] = 1.0f;
        m.raw.dark.pixels[i] = 0.0f;
        m.raw.signal1.pixels[i] = 0.8f * calibration.referenceSignal1[i] / 1000.0f;
        m.raw.signal2.pixels[i] = 0.6f * calibration.referenceSignal2[i] / 1000.0f;
    }
    calibration.referenceConditions2 = calibration.referenceConditions1;
    const ConditionSet& reference = calibration.referenceConditions1;
    m.instrument.driftReference = reference.cond0;
    SetBlockConditions(m.raw.signal1, reference.cond0, reference.cond1, reference.cond2);
    SetBlockConditions(m.raw.signal2, reference.cond0, reference.cond1, reference.cond2);
}

// The working blocks the export hands to the entry step.
struct WorkingBlocks {
    float values[3][spektrel::kBlockValues];
};

inline WorkingBlocks BlocksOf(const RawSignalRecord& raw) {
    WorkingBlocks blocks;
    const RawSignalBlock* source[3] = {&raw.dark, &raw.signal1, &raw.signal2};
    for (int b = 0; b < 3; ++b) {
        std::memcpy(blocks.values[b], source[b]->pixels, sizeof source[b]->pixels);
        std::memcpy(blocks.values[b] + kPixels, source[b]->conditions,
                    sizeof source[b]->conditions);
    }
    return blocks;
}

// A byte range of a record that the library is allowed to write.
struct WritableRange {
    size_t offset;
    size_t size;
};

// The calibration fields the library writes: the measured conditions and the
// compensated offsets; every other byte must stay as the host left it.
inline bool CalibrationEqualOutsideWrittenFields(const CalibrationData& a,
                                                 const CalibrationData& b) {
    const WritableRange written[] = {
        {offsetof(CalibrationData, measuredConditions1), 2 * sizeof(ConditionSet)},
        {offsetof(CalibrationData, compensatedOffset1), 2 * sizeof(a.compensatedOffset1)},
    };
    const unsigned char* left = reinterpret_cast<const unsigned char*>(&a);
    const unsigned char* right = reinterpret_cast<const unsigned char*>(&b);
    for (size_t byte = 0; byte < sizeof(CalibrationData); ++byte) {
        bool writable = false;
        for (const WritableRange& range : written) {
            if (byte >= range.offset && byte < range.offset + range.size) writable = true;
        }
        if (!writable && left[byte] != right[byte]) return false;
    }
    return true;
}

template <typename Record>
bool SameBytes(const Record& a, const Record& b) {
    return std::memcmp(&a, &b, sizeof(Record)) == 0;
}

}  // namespace spektrel_test

#endif
