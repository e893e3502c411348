// The plausible measurement of the synthetic instrument (support/) for the
// pipeline tests, with its output record. Every byte the library has no
// business with is filled with a recognisable pattern, so that tests can
// prove it stays untouched.
#ifndef SPEKTREL_TESTS_PIPELINE_MEASUREMENT_FIXTURE_H
#define SPEKTREL_TESTS_PIPELINE_MEASUREMENT_FIXTURE_H

#include <cstddef>
#include <cstring>
#include <memory>

#include "pipeline/pixel_array.h"
#include "spektrel.h"
#include "support/synthetic_instrument.h"

namespace spektrel_test {

constexpr int kPixels = SPEKTREL_PIXELS;
constexpr unsigned char kHostPattern = 0xA5;

// The records of one measurement and the output record of the pre-radiance factor.
struct Measurement : spektrel_support::MeasurementRecords {
    PreRadFactorResult output;
};

using spektrel_support::SetBandIndex;
using spektrel_support::SetBlockConditions;
using spektrel_support::SetConditions;

// Nominal wavelength of pixel i of the plausible sensor.
inline float PixelWavelength(int i) { return spektrel_support::RipplePixelWavelength(i); }

// Fills every byte with the pattern, then sets the fields the library reads.
inline std::unique_ptr<Measurement> MakeMeasurement(unsigned char pattern = kHostPattern) {
    auto m = std::make_unique<Measurement>();
    std::memset(static_cast<void*>(m.get()), pattern, sizeof(Measurement));
    spektrel_support::SetPlausibleMeasurement(*m);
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
