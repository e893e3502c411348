// _CalcPreRadFactor with a plausible measurement spoilt by the fuzzer: any
// raw pixels, conditions, coefficients, wavelengths, band indices and flags,
// and missing records. The library may write only the measured conditions
// and the compensated offsets of the calibration record and, on success, the
// output; the raw readings and the instrument record are only read; the
// codes follow the order of the checks; and a repeated call on fresh copies
// gives the same bits, whatever the process-wide compensation arrays hold
// from the calls in between.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_input.h"
#include "guarded_record.h"
#include "harness.h"
#include "plausible_measurement.h"
#include "spektrel.h"

namespace {

using spektrel_fuzz::FuzzInput;
using spektrel_fuzz::GuardedRecord;
using spektrel_fuzz::Measurement;

spektrel_fuzz::Measurement plausibleMeasurement;

enum RecordKind { RAW, INSTRUMENT, CALIBRATION };

// A run of 32-bit words the fuzzer may overwrite.
struct Region {
    RecordKind record;
    size_t offset;
    size_t words;
};

// Every field the library reads, the fields it writes (their contents before
// the call must not matter), and the host's reserved bytes around them.
const Region kRegions[] = {
    {RAW, offsetof(RawSignalRecord, dark), sizeof(RawSignalBlock) / 4},
    {RAW, offsetof(RawSignalRecord, signal1), sizeof(RawSignalBlock) / 4},
    {RAW, offsetof(RawSignalRecord, signal2), sizeof(RawSignalBlock) / 4},
    {RAW, offsetof(RawSignalRecord, dark) + offsetof(RawSignalBlock, conditions), 3},
    {RAW, offsetof(RawSignalRecord, signal1) + offsetof(RawSignalBlock, conditions), 3},
    {RAW, offsetof(RawSignalRecord, signal2) + offsetof(RawSignalBlock, conditions), 3},
    {INSTRUMENT, offsetof(InstrumentRecord, driftScale), 1},
    {INSTRUMENT, offsetof(InstrumentRecord, pixelWavelength), SPEKTREL_PIXELS},
    {INSTRUMENT, offsetof(InstrumentRecord, linearCoefficients), 4 * SPEKTREL_PIXELS},
    {INSTRUMENT, offsetof(InstrumentRecord, cubicCoefficients), 4 * SPEKTREL_PIXELS},
    {INSTRUMENT, offsetof(InstrumentRecord, driftReference), 1},
    {INSTRUMENT, offsetof(InstrumentRecord, pixelGain), SPEKTREL_PIXELS},
    {INSTRUMENT, offsetof(InstrumentRecord, interleaveMatrix), SPEKTREL_PIXELS * 64},
    {INSTRUMENT, 0, sizeof(InstrumentRecord) / 4},
    {CALIBRATION, offsetof(CalibrationData, wavelengthOffset), 2},
    {CALIBRATION, offsetof(CalibrationData, referenceSignal1), SPEKTREL_PIXELS},
    {CALIBRATION, offsetof(CalibrationData, referenceSignal2), SPEKTREL_PIXELS},
    {CALIBRATION, offsetof(CalibrationData, referenceConditions1), 5},
    {CALIBRATION, offsetof(CalibrationData, referenceConditions2), 5},
    {CALIBRATION, offsetof(CalibrationData, measuredConditions1), 10},
    {CALIBRATION, offsetof(CalibrationData, bandCoefficient1), SPEKTREL_PIXELS},
    {CALIBRATION, offsetof(CalibrationData, bandCoefficient2), SPEKTREL_PIXELS},
    {CALIBRATION, offsetof(CalibrationData, driftCoefficient), SPEKTREL_PIXELS},
    {CALIBRATION, offsetof(CalibrationData, signalOffset1), SPEKTREL_PIXELS},
    {CALIBRATION, offsetof(CalibrationData, signalOffset2), SPEKTREL_PIXELS},
    {CALIBRATION, offsetof(CalibrationData, compensatedOffset1), 2 * SPEKTREL_PIXELS},
    {CALIBRATION, 0, sizeof(CalibrationData) / 4},
};
constexpr size_t kRegionCount = sizeof kRegions / sizeof kRegions[0];

// The bytes of one of the three input records.
unsigned char* RecordBytes(Measurement& m, RecordKind record) {
    switch (record) {
        case RAW: return reinterpret_cast<unsigned char*>(&m.raw);
        case INSTRUMENT: return reinterpret_cast<unsigned char*>(&m.instrument);
        default: return reinterpret_cast<unsigned char*>(&m.calibration);
    }
}

// Overwrites one word, or a whole region with one value.
void ApplyPatch(FuzzInput& input, Measurement& m) {
    const Region& region = kRegions[input.Byte() % kRegionCount];
    unsigned char* base = RecordBytes(m, region.record) + region.offset;
    const uint8_t how = input.Byte();
    const float value = input.Real();
    if (how < 32) {
        for (size_t w = 0; w < region.words; ++w) std::memcpy(base + 4 * w, &value, 4);
        return;
    }
    const size_t word = input.Half() % region.words;
    std::memcpy(base + 4 * word, &value, 4);
}

// The plausible measurement with the flags, band indices and words the input chooses.
void DecodeMeasurement(FuzzInput& input, Measurement& m) {
    m = plausibleMeasurement;
    CalibrationData& calibration = m.calibration;
    calibration.flags = input.Selector({0x5, 0x5, 0x5, 0x7, 0xFD, 0x1, 0x4, 0});
    if (input.Byte() < 64) {
        for (int32_t& band : calibration.bandIndex) {
            band = input.Selector({0, 1, 2, 6, 63, 100, 126, 127, 128, -1});
        }
    }
    const int patches = input.Byte() % 24;
    for (int p = 0; p < patches; ++p) ApplyPatch(input, m);
}

// Whether the band indices satisfy 0 <= i0 < i1 < i2 < i3 <= 127.
bool BandsInOrder(const int32_t* band) {
    return 0 <= band[0] && band[0] < band[1] && band[1] < band[2] && band[2] < band[3] &&
           band[3] <= SPEKTREL_PIXELS - 1;
}

// The measured conditions the library records: the three values of the
// signal's raw block, the reserved words zero.
ConditionSet RecordedConditions(const RawSignalBlock& block) {
    ConditionSet conditions;
    std::memset(&conditions, 0, sizeof conditions);
    conditions.cond0 = block.conditions[0];
    conditions.cond1 = block.conditions[1];
    conditions.cond2 = block.conditions[2];
    return conditions;
}

// The host's own bytes inside the records: the library must neither change
// them nor let them change a result.
struct HostBytes {
    RecordKind record;
    size_t offset;
    size_t size;
};
const HostBytes kHostBytes[] = {
    {RAW, offsetof(RawSignalRecord, dark) + offsetof(RawSignalBlock, reserved), 4},
    {RAW, offsetof(RawSignalRecord, signal1) + offsetof(RawSignalBlock, reserved), 4},
    {RAW, offsetof(RawSignalRecord, signal2) + offsetof(RawSignalBlock, reserved), 4},
    {INSTRUMENT, offsetof(InstrumentRecord, reserved0), sizeof(InstrumentRecord::reserved0)},
    {INSTRUMENT, offsetof(InstrumentRecord, reserved1), sizeof(InstrumentRecord::reserved1)},
    {INSTRUMENT, offsetof(InstrumentRecord, reserved2), sizeof(InstrumentRecord::reserved2)},
    {INSTRUMENT, offsetof(InstrumentRecord, reserved3), sizeof(InstrumentRecord::reserved3)},
    {INSTRUMENT, offsetof(InstrumentRecord, reserved4), sizeof(InstrumentRecord::reserved4)},
    {INSTRUMENT, offsetof(InstrumentRecord, reserved5), sizeof(InstrumentRecord::reserved5)},
    {CALIBRATION, offsetof(CalibrationData, reserved0), sizeof(CalibrationData::reserved0)},
    {CALIBRATION, offsetof(CalibrationData, reserved1), sizeof(CalibrationData::reserved1)},
    {CALIBRATION, offsetof(CalibrationData, reserved2), sizeof(CalibrationData::reserved2)},
    {CALIBRATION, offsetof(CalibrationData, referenceConditions1) + offsetof(ConditionSet, reserved),
     sizeof(ConditionSet::reserved)},
    {CALIBRATION, offsetof(CalibrationData, referenceConditions2) + offsetof(ConditionSet, reserved),
     sizeof(ConditionSet::reserved)},
};

// Inverts every host byte, so that a repeat runs with other host bytes.
void InvertHostBytes(Measurement& m) {
    for (const HostBytes& host : kHostBytes) {
        unsigned char* bytes = RecordBytes(m, host.record) + host.offset;
        for (size_t i = 0; i < host.size; ++i) bytes[i] = static_cast<unsigned char>(~bytes[i]);
    }
}

// What one call left behind.
struct Outcome {
    ResultCode code;
    CalibrationData calibration;
    PreRadFactorResult output;
};

}  // namespace

// Once per process, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spektrel_fuzz::MakePlausibleMeasurement(plausibleMeasurement);
    spektrel_fuzz::TakeStateAtLoad();
    return 0;
}

// One input: decoded, passed to the export, checked against the invariants.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const spektrel_fuzz::MissingPointers missing(input.Byte(), 4);
    static Measurement measurement;
    DecodeMeasurement(input, measurement);
    PreRadFactorResult before;
    for (int k = 0; k < SPEKTREL_GRID_POINTS; ++k) before.preRadFactor1[k] = input.Real();
    std::memcpy(before.preRadFactor2, before.preRadFactor1, sizeof before.preRadFactor1);
    std::memcpy(before.reference1, before.preRadFactor1, sizeof before.preRadFactor1);
    std::memcpy(before.reference2, before.preRadFactor1, sizeof before.preRadFactor1);

    const bool noRaw = missing[0];
    const bool noInstrument = missing[1];
    const bool noCalibration = missing[2];
    const bool noOutput = missing[3];

    Outcome first;
    {
        GuardedRecord<RawSignalRecord> raw(measurement.raw);
        GuardedRecord<InstrumentRecord> instrument(measurement.instrument);
        GuardedRecord<CalibrationData> calibration(measurement.calibration);
        GuardedRecord<PreRadFactorResult> output(before);
        first.code = _CalcPreRadFactor(noRaw ? nullptr : raw.get(),
                                       noInstrument ? nullptr : instrument.get(),
                                       noCalibration ? nullptr : calibration.get(),
                                       noOutput ? nullptr : output.get());
        FUZZ_REQUIRE(spektrel_fuzz::AllGuardsIntact(raw, instrument, calibration, output));
        FUZZ_REQUIRE(raw.Holds(measurement.raw) && instrument.Holds(measurement.instrument));
        // The pipeline keeps state of its own, but never touches the colour side's.
        FUZZ_REQUIRE(spektrel_fuzz::LibraryStateUnchanged(spektrel_fuzz::StateAtLoad()));
        std::memcpy(&first.calibration, calibration.get(), sizeof first.calibration);
        std::memcpy(&first.output, output.get(), sizeof first.output);
    }
    const ResultCode code = first.code;
    const CalibrationData& given = measurement.calibration;

    if (noRaw || noInstrument || noCalibration) {
        FUZZ_REQUIRE(code == CALCOLOR_ERR_ARGUMENT);
        FUZZ_REQUIRE(std::memcmp(&first.calibration, &given, sizeof given) == 0);
        FUZZ_REQUIRE(std::memcmp(&first.output, &before, sizeof before) == 0);
        return 0;
    }
    if ((given.flags & 0x5) != 0x5) {
        FUZZ_REQUIRE(code == CALIB_ERR_CALIBRATION_FLAGS);
        FUZZ_REQUIRE(std::memcmp(&first.calibration, &given, sizeof given) == 0);
        FUZZ_REQUIRE(std::memcmp(&first.output, &before, sizeof before) == 0);
        return 0;
    }
    // With the export's own working copy the copy and the dark subtraction
    // cannot fail.
    FUZZ_REQUIRE(code == RESULT_OK || code == CALIB_ERR_OUTPUT ||
                 code == CALIB_ERR_DIFFERENCE_BAND || code == CALIB_ERR_REFERENCE_COMPENSATION ||
                 code == CALIB_ERR_RATIO);
    if (!BandsInOrder(given.bandIndex)) FUZZ_REQUIRE(code == CALIB_ERR_DIFFERENCE_BAND);
    if (noOutput) FUZZ_REQUIRE(code != RESULT_OK);

    // The calibration record changes in the measured conditions and the
    // compensated offsets only; the conditions are those of the readings.
    const size_t conditionsFirst = offsetof(CalibrationData, measuredConditions1);
    const size_t conditionsEnd = offsetof(CalibrationData, bandCoefficient1);
    const size_t offsetsFirst = offsetof(CalibrationData, compensatedOffset1);
    const unsigned char* after = reinterpret_cast<const unsigned char*>(&first.calibration);
    const unsigned char* original = reinterpret_cast<const unsigned char*>(&given);
    FUZZ_REQUIRE(std::memcmp(after, original, conditionsFirst) == 0);
    FUZZ_REQUIRE(std::memcmp(after + conditionsEnd, original + conditionsEnd,
                             offsetsFirst - conditionsEnd) == 0);
    const ConditionSet conditions1 = RecordedConditions(measurement.raw.signal1);
    const ConditionSet conditions2 = RecordedConditions(measurement.raw.signal2);
    FUZZ_REQUIRE(std::memcmp(&first.calibration.measuredConditions1, &conditions1, sizeof conditions1) == 0);
    FUZZ_REQUIRE(std::memcmp(&first.calibration.measuredConditions2, &conditions2, sizeof conditions2) == 0);
    if (code != RESULT_OK) {
        FUZZ_REQUIRE(std::memcmp(&first.output, &before, sizeof before) == 0);
    }
    // The band indices are checked before any compensation, and the second
    // compensated offset is written only once the first compensation worked.
    const size_t offsetsSize = sizeof given.compensatedOffset1 + sizeof given.compensatedOffset2;
    if (code == CALIB_ERR_DIFFERENCE_BAND) {
        FUZZ_REQUIRE(std::memcmp(after + offsetsFirst, original + offsetsFirst, offsetsSize) == 0);
    }
    if (code == CALIB_ERR_REFERENCE_COMPENSATION) {
        FUZZ_REQUIRE(std::memcmp(&first.calibration.compensatedOffset2, &given.compensatedOffset2,
                                 sizeof given.compensatedOffset2) == 0);
    }

    // Another measurement in between leaves other values in the pipeline's
    // process-wide arrays; the repeat must not see them.
    {
        Measurement between = plausibleMeasurement;
        between.raw.signal1.conditions[1] = 11400.0f;
        between.raw.signal1.conditions[2] = 10700.0f;
        PreRadFactorResult unused;
        _CalcPreRadFactor(&between.raw, &between.instrument, &between.calibration, &unused);
    }
    // The repeat also has other host bytes: they must make no difference.
    static Measurement repeat;
    repeat = measurement;
    InvertHostBytes(repeat);
    GuardedRecord<RawSignalRecord> raw(repeat.raw);
    GuardedRecord<InstrumentRecord> instrument(repeat.instrument);
    GuardedRecord<CalibrationData> calibration(repeat.calibration);
    GuardedRecord<PreRadFactorResult> output(before);
    FUZZ_REQUIRE(_CalcPreRadFactor(raw.get(), instrument.get(), calibration.get(),
                                   noOutput ? nullptr : output.get()) == code);
    FUZZ_REQUIRE(output.Holds(first.output));
    std::memcpy(&repeat.calibration, calibration.get(), sizeof repeat.calibration);
    InvertHostBytes(repeat);
    FUZZ_REQUIRE(std::memcmp(&repeat.calibration, &first.calibration, sizeof repeat.calibration) == 0);
    return 0;
}
